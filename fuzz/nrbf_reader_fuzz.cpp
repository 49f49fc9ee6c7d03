// Fuzzes the MS-NRBF reader and the six save-record decoders with arbitrary bytes. Besides the
// sanitizers' checks it asserts that whatever decodes re-encodes to a stream that decodes to the
// same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "player/local_records.h"
#include "player/nrbf/nrbf_reader.h"

namespace {

// Visits every value reachable from the root once (objects may be shared, so shared ones are
// visited once) and reads every text, so the sanitizers see any bad pointer.
size_t Walk(const fw::nrbf::Value& root) {
  size_t sum = 0;
  std::unordered_set<const void*> seen;
  std::vector<const fw::nrbf::Value*> todo = {&root};
  while (!todo.empty()) {
    const fw::nrbf::Value* v = todo.back();
    todo.pop_back();
    if (const std::string* s = v->AsString()) {
      for (char c : *s) sum += static_cast<unsigned char>(c);
    } else if (const std::string* d = v->AsDecimalText()) {
      sum += d->size();
    } else if (const fw::nrbf::ClassRecord* c = v->AsClass()) {
      if (!seen.insert(c).second) continue;
      sum += c->name().size() + c->info->libraryName.size();
      for (size_t i = 0; i < c->memberCount(); ++i) {
        sum += c->memberName(i).size();
        todo.push_back(&c->values[i]);
      }
    } else if (const fw::nrbf::ArrayRecord* a = v->AsArray()) {
      if (!seen.insert(a).second) continue;
      for (const fw::nrbf::Value& item : a->items) todo.push_back(&item);
    } else {
      sum += static_cast<size_t>(v->kind());
    }
  }
  return sum;
}

template <class T>
void CheckRecord(std::string_view bytes) {
  auto record = fw::Decode<T>(bytes);
  if (!record.ok()) {
    if (record.error().empty()) __builtin_trap();
    return;
  }
  const std::string once = fw::Encode(*record);
  auto again = fw::Decode<T>(once);
  if (!again.ok()) __builtin_trap();
  // Compare encodings rather than fields: a NaN read from the input never equals itself.
  if (fw::Encode(*again) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto root = fw::nrbf::ReadStream(bytes);
  if (root.ok()) {
    volatile size_t sink = Walk(*root);
    (void)sink;
  } else if (root.error().empty()) {
    __builtin_trap();
  }
  CheckRecord<fw::LocalPlayerData>(bytes);
  CheckRecord<fw::LocalShopData>(bytes);
  CheckRecord<fw::LocalBasketData>(bytes);
  CheckRecord<fw::LocalAdventureData>(bytes);
  CheckRecord<fw::LocalAdsData>(bytes);
  CheckRecord<fw::FernwickPlayerData>(bytes);
  return 0;
}
