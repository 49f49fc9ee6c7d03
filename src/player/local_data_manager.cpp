#include "player/local_data_manager.h"

namespace fw {

namespace {
std::unique_ptr<SaveBackend>& Backend() {
  static std::unique_ptr<SaveBackend> b;
  return b;
}
std::vector<SaveFile>& Written() {
  static std::vector<SaveFile> w;
  return w;
}
}  // namespace

const char* SaveFileName(SaveFile f) {
  switch (f) {
    case SaveFile::Player: return "player.dat";
    case SaveFile::Shop: return "shop.dat";
    case SaveFile::Basket: return "basket.dat";
    case SaveFile::Adventure: return "adventure.dat";
    case SaveFile::Ads: return "ads.dat";
  }
  return "";
}

void LocalDataManager::Save(const PlayerState& state, std::initializer_list<SaveFile> files) {
  for (SaveFile f : files) {
    if (Written().size() < 10'000) Written().push_back(f);
    if (Backend()) Backend()->Write(f, state);
  }
}

void LocalDataManager::SetBackend(std::unique_ptr<SaveBackend> backend) { Backend() = std::move(backend); }

SaveBackend* LocalDataManager::backend() { return Backend().get(); }

std::vector<SaveFile> LocalDataManager::TakeWritten() {
  std::vector<SaveFile> out;
  out.swap(Written());
  return out;
}

}  // namespace fw
