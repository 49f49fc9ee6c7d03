/*
 * Turns list, create, update and download calls into REST requests on a cloud drive's
 * application-data folder, and the answers back into values or a reason for failure. A call
 * refuses input that would break the address or the JSON, builds a RestRequest and hands it to
 * send_ with a lambda that wraps the caller's done. That lambda tests the status first and the
 * shape of the body second. The lambdas capture done alone and not the DriveFiles, so they need
 * nothing of it when the answer arrives.
 */
#include "net/drive_files.h"

#include <nlohmann/json.hpp>

#include <random>
#include <utility>

namespace fw {

namespace {

using nlohmann::json;

// The paths added later begin with '/', so a base ending in "//" must lose both. The empty test
// comes first because back() on an empty string is undefined.
std::string WithoutTrailingSlash(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// What a failed answer says, short: the status and the drive's own message when it gives one.
std::string WhyFailed(const RestResponse& r) {
  if (!r.error.empty()) return "transport: " + r.error;
  std::string why = "HTTP " + std::to_string(r.status);
  // Parsing without exceptions gives a discarded value for a body that is no JSON, such as an HTML
  // page; is_object() is false for it and the text stays "HTTP 502".
  const json body = json::parse(r.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_object() && body["error"].contains("message") &&
      body["error"]["message"].is_string()) {
    why += ": " + body["error"]["message"].get<std::string>().substr(0, 200);
  }
  return why;
}

// A file resource of an answer; false when `j` is not one (no string id, a property that is no
// string).
bool ReadFile(const json& j, DriveFile& out) {
  // A discarded parse result fails here too, so callers pass json::parse's value on unchecked.
  // After false, out may be half filled and has to be thrown away.
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return false;
  out.id = j["id"].get<std::string>();
  if (j.contains("name")) {
    if (!j["name"].is_string()) return false;
    out.name = j["name"].get<std::string>();
  }
  if (j.contains("appProperties")) {
    const json& props = j["appProperties"];
    if (!props.is_object()) return false;
    for (const auto& [key, value] : props.items()) {
      if (!value.is_string()) return false;
      out.appProperties[key] = value.get<std::string>();
    }
  }
  return true;
}

// The done of a request that answers with one file resource.
std::function<void(const RestResponse&)> FileAnswer(DriveFiles::FileDone done) {
  return [done = std::move(done)](const RestResponse& r) {
    if (!r.ok()) return done(false, {}, WhyFailed(r));
    DriveFile file;
    if (!ReadFile(json::parse(r.body, nullptr, false), file)) return done(false, {}, "the answer is not a file");
    done(true, std::move(file), "");
  };
}

json PropertiesJson(const DriveFiles::Properties& props) {
  json j = json::object();
  for (const auto& [key, value] : props) j[key] = value;
  return j;
}

// The metadata as JSON text; false when a text in it is not valid UTF-8, which JSON cannot carry.
bool MetadataText(const json& metadata, std::string& out) {
  // Dumped twice: ignore leaves invalid bytes out, replace puts U+FFFD in their place, so the two
  // texts differ exactly when there was an invalid byte. The default handler would throw instead.
  out = metadata.dump(-1, ' ', false, json::error_handler_t::ignore);
  return out == metadata.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Gives 9 + 32 = 41 characters, within the 70 a multipart boundary may have, and uses none that
// would need quotes in the Content-Type header.
std::string RandomBoundary() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, 35);
  std::string b = "fernwick_";
  for (int i = 0; i < 32; ++i) b += digits[pick(device)];
  return b;
}

}  // namespace

DriveFiles::DriveFiles(std::string apiBase, std::string uploadBase)
    : DriveFiles(std::move(apiBase), std::move(uploadBase),
                 [](RestRequest request, std::function<void(const RestResponse&)> done) {
                   CloudAccount::Get().Send(std::move(request), std::move(done));
                 }) {}

DriveFiles::DriveFiles(std::string apiBase, std::string uploadBase, RestSender send)
    : api_(WithoutTrailingSlash(std::move(apiBase))),
      upload_(WithoutTrailingSlash(std::move(uploadBase))),
      send_(std::move(send)) {}

// The id goes into the path unescaped, so a '/', '?' or '%' would change which address is called,
// and an empty one would name the whole collection.
bool DriveFiles::IsSafeFileId(const std::string& id) {
  if (id.empty() || id.size() > 256) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

std::string DriveFiles::QueryString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // The backslash needs escaping as well: a name ending in one would otherwise escape the
    // closing quote.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string DriveFiles::EncodeQueryValue(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps c >> 4 within 0 to 15; a negative signed byte would index before the
  // table. A space (0x20) becomes %20 and the two UTF-8 bytes C3 A9 become %C3%A9.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '\'') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string DriveFiles::MultipartBody(const std::string& metadataJson, const std::string& content,
                                      std::string& boundary) {
  do boundary = RandomBoundary();
  while (content.find(boundary) != std::string::npos || metadataJson.find(boundary) != std::string::npos);
  std::string body;
  body.reserve(content.size() + metadataJson.size() + 256);
  body += "--" + boundary + "\r\n";
  body += "Content-Type: application/json; charset=UTF-8\r\n\r\n";
  body += metadataJson + "\r\n";
  body += "--" + boundary + "\r\n";
  body += "Content-Type: application/octet-stream\r\n\r\n";
  // The line break before a delimiter belongs to the delimiter, so the content arrives without
  // extra bytes.
  body += content + "\r\n";
  body += "--" + boundary + "--\r\n";
  return body;
}

void DriveFiles::List(const std::string& name, ListDone done) {
  RestRequest r;
  r.method = "GET";
  // Two escapes in this order: first the query language's, then the address's. The name a&b
  // becomes 'a&b' and then 'a%26b', so the & cannot start a new parameter.
  r.url = api_ + "/drive/v3/files?spaces=appDataFolder&q=" + EncodeQueryValue("name = " + QueryString(name)) +
          "&fields=files(id,name,appProperties)";
  send_(std::move(r), [done = std::move(done)](const RestResponse& answer) {
    if (!answer.ok()) return done(false, {}, WhyFailed(answer));
    const json body = json::parse(answer.body, nullptr, false);
    if (!body.is_object() || (body.contains("files") && !body["files"].is_array()))
      return done(false, {}, "the answer is not a file list");
    std::vector<DriveFile> files;
    if (body.contains("files")) {
      for (const json& entry : body["files"]) {
        DriveFile file;
        // One bad entry fails the whole list, so a caller does not take a partial list for a
        // complete one.
        if (!ReadFile(entry, file)) return done(false, {}, "the answer is not a file list");
        files.push_back(std::move(file));
      }
    }
    done(true, std::move(files), "");
  });
}

void DriveFiles::Create(const std::string& name, const std::string& bytes, const Properties& appProperties,
                        FileDone done) {
  json metadata = {{"name", name}, {"parents", {"appDataFolder"}}, {"mimeType", "application/octet-stream"}};
  if (!appProperties.empty()) metadata["appProperties"] = PropertiesJson(appProperties);
  std::string text, boundary;
  if (!MetadataText(metadata, text)) return done(false, {}, "refused a name or property that is not valid UTF-8");
  RestRequest r;
  r.method = "POST";
  r.url = upload_ + "/upload/drive/v3/files?uploadType=multipart";
  // Has to run before the header is built, as it fills boundary.
  r.body = MultipartBody(text, bytes, boundary);
  r.headers.emplace_back("Content-Type", "multipart/related; boundary=" + boundary);
  send_(std::move(r), FileAnswer(std::move(done)));
}

void DriveFiles::Update(const std::string& fileId, const std::string& bytes, const Properties& appProperties,
                        FileDone done) {
  if (!IsSafeFileId(fileId)) return done(false, {}, "refused a file id with characters a drive id does not have");
  RestRequest r;
  r.method = "PATCH";
  const std::string path = upload_ + "/upload/drive/v3/files/" + fileId;
  if (appProperties.empty()) {
    r.url = path + "?uploadType=media";
    r.body = bytes;
    r.headers.emplace_back("Content-Type", "application/octet-stream");
  } else {
    const json metadata = {{"appProperties", PropertiesJson(appProperties)}};
    std::string text, boundary;
    if (!MetadataText(metadata, text)) return done(false, {}, "refused a property that is not valid UTF-8");
    r.url = path + "?uploadType=multipart";
    r.body = MultipartBody(text, bytes, boundary);
    r.headers.emplace_back("Content-Type", "multipart/related; boundary=" + boundary);
  }
  send_(std::move(r), FileAnswer(std::move(done)));
}

void DriveFiles::Download(const std::string& fileId, BytesDone done) {
  if (!IsSafeFileId(fileId)) return done(false, {}, "refused a file id with characters a drive id does not have");
  RestRequest r;
  r.method = "GET";
  r.url = api_ + "/drive/v3/files/" + fileId + "?alt=media";
  send_(std::move(r), [done = std::move(done)](const RestResponse& answer) {
    if (!answer.ok()) return done(false, {}, WhyFailed(answer));
    // The body is the content itself and is passed on unread, so an empty file is a success with
    // empty bytes.
    done(true, answer.body, "");
  });
}

}  // namespace fw
