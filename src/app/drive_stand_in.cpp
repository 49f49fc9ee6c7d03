#include "app/drive_stand_in.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>

// Beast's request parser, inlined into a synchronous read, makes GCC's sanitizer builds see an
// optional length as maybe uninitialized inside Beast's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <nlohmann/json.hpp>

#include "base/log.h"
#include "server/tls.h"

namespace fw::app {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using engine::Log;
using nlohmann::json;

namespace {

constexpr const char* kFolder = "appDataFolder";
constexpr const char* kListFields = "files(id,name,appProperties)";

// Undoes form encoding: "a%20b+c" becomes "a b c". On a bad escape ok turns false and the text
// decoded so far is returned, which ParseQuery discards.
std::string PercentDecode(const std::string& text, bool& ok) {
  std::string out;
  ok = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must lie inside the text: "%4" is refused, while "%41" gives "A". With the
      // digit test below, stoi cannot throw.
      if (i + 2 >= text.size()) return ok = false, out;
      const std::string hex = text.substr(i + 1, 2);
      if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
          !std::isxdigit(static_cast<unsigned char>(hex[1])))
        return ok = false, out;
      out += static_cast<char>(std::stoi(hex, nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// "a=1&b=2" as its parameters; false when a parameter is repeated or does not decode.
bool ParseQuery(const std::string& query, std::map<std::string, std::string>& out) {
  // The text is split before it is decoded, so an encoded "%26" or "%3D" stays part of its value.
  // An empty query succeeds with no parameters, and a parameter without "=" gets an empty value.
  size_t at = 0;
  while (at < query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(at, end - at);
    const size_t eq = pair.find('=');
    bool ok1 = true, ok2 = true;
    const std::string key = PercentDecode(pair.substr(0, eq), ok1);
    const std::string value = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1), ok2);
    if (!ok1 || !ok2 || !out.emplace(key, value).second) return false;
    at = end + 1;
  }
  return true;
}

// The name a query "name = '...'" asks for, its escapes undone; false for another query.
bool NameOfQuery(const std::string& q, std::string& name) {
  const std::string prefix = "name = '";
  // The prefix is 8 characters long and ends with a quote itself, so at least 9 are needed for a
  // separate closing quote. "name = ''" passes and asks for the empty name.
  if (q.rfind(prefix, 0) != 0 || q.size() < prefix.size() + 1 || q.back() != '\'') return false;
  name.clear();
  for (size_t i = prefix.size(); i + 1 < q.size(); ++i) {
    if (q[i] == '\\') {
      // A backslash just before the last character would escape the closing quote, leaving the
      // name open, so that query is refused.
      if (i + 2 >= q.size()) return false;
      name += q[++i];
    } else if (q[i] == '\'') {
      return false;  // a quote that was not escaped
    } else {
      name += q[i];
    }
  }
  return true;
}

// JSON text of an answer; texts of a request that are not UTF-8 get replacement characters.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string ErrorJson(int status, const std::string& message) {
  return Dump(json{{"error", {{"code", status}, {"message", message}}}});
}

}  // namespace

// The acceptor is built on io, so io has to be declared before it. The calls made on them are
// blocking ones, so no thread runs io.
struct DriveStandIn::Impl {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
};

// A TLS stream and the thread that serves it. Accept puts it in connections_, where the destructor
// finds it to shut the socket down and join the thread.
struct DriveStandIn::Connection {
  explicit Connection(tcp::socket s, asio::ssl::context& tls) : stream(std::move(s), tls) {}
  beast::ssl_stream<tcp::socket> stream;
  std::thread thread;
};

// Turns a word into the step it names; on an unknown word step is left untouched.
bool DriveStandIn::ParseStep(const std::string& word, Step& step) {
  static const std::map<std::string, Step> steps = {{"token", Step::Token},   {"list", Step::List},
                                                    {"create", Step::Create}, {"update", Step::Update},
                                                    {"download", Step::Download}};
  auto it = steps.find(word);
  if (it == steps.end()) return false;
  step = it->second;
  return true;
}

// The same for answers, where an HTTP status is given by its number: "403" gives
// Answer::Forbidden.
bool DriveStandIn::ParseAnswer(const std::string& word, Answer& answer) {
  static const std::map<std::string, Answer> answers = {
      {"ok", Answer::Ok},           {"401", Answer::Unauthorized}, {"403", Answer::Forbidden},
      {"404", Answer::NotFound},    {"500", Answer::ServerError},  {"stall", Answer::Stall},
      {"garbage", Answer::Garbage}};
  auto it = answers.find(word);
  if (it == answers.end()) return false;
  answer = it->second;
  return true;
}

engine::Result<std::unique_ptr<DriveStandIn>> DriveStandIn::Start(const std::string& certDir) {
  using R = engine::Result<std::unique_ptr<DriveStandIn>>;
  auto files = server::EnsureServerCertificate(certDir, {});
  if (!files) return R::Fail("drive stand-in: " + files.error());
  std::unique_ptr<DriveStandIn> s(new DriveStandIn());
  // Set before the first return that destroys s, because the destructor uses impl_ without a test.
  s->impl_ = std::make_unique<Impl>();
  s->caFile_ = files->caFile;
  beast::error_code ec;
  // The shared error code chains the steps: the key is loaded only if the certificate was, and one
  // test reports either failure.
  s->impl_->tls.use_certificate_chain_file(files->certFile, ec);
  if (!ec) s->impl_->tls.use_private_key_file(files->keyFile, asio::ssl::context::pem, ec);
  if (ec) return R::Fail("drive stand-in: the certificate " + files->certFile + " does not load: " + ec.message());
  tcp::acceptor& acceptor = s->impl_->acceptor;
  // Port 0 lets the system choose a free port, which is read back after the bind and used by Url.
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
  acceptor.open(at.protocol(), ec);
  if (!ec) acceptor.bind(at, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return R::Fail("drive stand-in: cannot listen: " + ec.message());
  s->port_ = acceptor.local_endpoint().port();
  DriveStandIn* raw = s.get();
  // Started last, since Accept uses the listening socket and the TLS context straight away. The
  // object does not move with its unique_ptr, so raw stays valid.
  s->acceptor_ = std::thread([raw] { raw->Accept(); });
  Log::Info("drive stand-in listens at " + s->Url());
  return R(std::move(s));
}

DriveStandIn::~DriveStandIn() {
  std::vector<std::shared_ptr<Connection>> connections;
  {
    // Accept tests stopping_ and adds connections under this same lock. Once the flag is set no
    // connection can join the list, so the copy is complete.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    connections = connections_;
  }
  // Wakes the connections that Serve holds in a stall. The lock is free again by now, as those
  // threads need it to go on.
  stopped_.notify_all();
  // Shutting the sockets down ends the blocked accept and reads.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  // acceptor_ is the thread that runs Accept, while impl_->acceptor is the socket it waits on.
  if (acceptor_.joinable()) acceptor_.join();
  // Serve ends without closing its socket, so the handle still belongs to this connection even
  // when its thread has finished.
  for (auto& c : connections) ::shutdown(c->stream.next_layer().native_handle(), SHUT_RDWR);
  for (auto& c : connections)
    if (c->thread.joinable()) c->thread.join();
}

std::string DriveStandIn::Url() const { return "https://127.0.0.1:" + std::to_string(port_); }

void DriveStandIn::SetAnswer(Step step, Answer answer) {
  std::lock_guard lock(mutex_);
  // Holds for every later request of that step until it is set again; Answer::Ok brings the normal
  // handling back.
  answers_[step] = answer;
}

std::string DriveStandIn::Put(const std::string& name, const std::string& content) {
  std::lock_guard lock(mutex_);
  // The ids come from the same counter as in Create, so files made either way cannot clash.
  File f{"1Fw_Id-" + std::to_string(nextId_++), name, "application/octet-stream", content, {}};
  files_.push_back(f);
  return f.id;
}

void DriveStandIn::Clear() {
  std::lock_guard lock(mutex_);
  // Empties the files alone. The id counter runs on, so an id from before gets a 404 and not
  // another file's content.
  files_.clear();
}

std::vector<DriveStandIn::File> DriveStandIn::Files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::vector<std::string> DriveStandIn::Requests() const {
  std::lock_guard lock(mutex_);
  // Handle leaves token requests and /userinfo out of this list.
  return requests_;
}

std::vector<std::string> DriveStandIn::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

void DriveStandIn::Accept() {
  for (;;) {
    tcp::socket socket(impl_->io);
    beast::error_code ec;
    impl_->acceptor.accept(socket, ec);
    // Held to the end of the turn, so that the destructor sees a connection with its thread
    // already set, or not at all.
    std::lock_guard lock(mutex_);
    // Tested before the error, because stopping makes accept fail on purpose and that should not
    // be logged.
    if (stopping_) return;
    if (ec) {
      Log::Error("drive stand-in: accept: " + ec.message());
      return;
    }
    auto connection = std::make_shared<Connection>(std::move(socket), impl_->tls);
    connections_.push_back(connection);
    // The thread keeps its own reference to the connection while it runs.
    connection->thread = std::thread([this, connection] { Serve(connection); });
  }
}

void DriveStandIn::Serve(std::shared_ptr<Connection> c) {
  beast::error_code ec;
  c->stream.handshake(asio::ssl::stream_base::server, ec);
  // A client that breaks off the handshake, for example because it does not trust the certificate,
  // leaves no entry in Problems.
  if (ec) return;
  // Kept across requests, since a read may already have taken in the start of the next one.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    // 64 << 20 is 67108864 bytes. A larger body makes the read fail and ends the connection
    // without a reply; Beast's own default for requests is 1 MiB.
    parser.body_limit(64u << 20);
    http::read(c->stream, buffer, parser, ec);
    if (ec) return;
    const auto& in = parser.get();
    Request r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    const size_t q = r.target.find('?');
    r.path = r.target.substr(0, q);
    // A target without "?" counts as a good query with no parameters.
    const bool queryOk = q == std::string::npos || ParseQuery(r.target.substr(q + 1), r.query);
    r.authorization = std::string(in[http::field::authorization]);
    r.contentType = std::string(in[http::field::content_type]);
    r.body = in.body();
    bool stall = false;
    Reply reply = queryOk ? Handle(r, stall) : Refuse(r.method + " " + r.path + ": the query does not decode");
    if (stall) {
      std::unique_lock lock(mutex_);
      // Sends nothing and keeps the connection open until the destructor sets stopping_. The
      // condition also covers a flag set before the wait began.
      stopped_.wait(lock, [&] { return stopping_; });
      return;
    }
    http::response<http::string_body> out{static_cast<http::status>(reply.status), in.version()};
    out.set(http::field::content_type, reply.contentType);
    // Follows the client's wish: the loop reads the next request on the same connection, or ends
    // it with a TLS shutdown.
    out.keep_alive(in.keep_alive());
    out.body() = std::move(reply.body);
    out.prepare_payload();
    http::write(c->stream, out, ec);
    if (ec || !out.keep_alive()) break;
  }
  c->stream.shutdown(ec);
}

DriveStandIn::Reply DriveStandIn::Refuse(const std::string& problem) {
  // Takes the lock itself, so the handlers make their checks and call this before they lock
  // mutex_.
  std::lock_guard lock(mutex_);
  problems_.push_back(problem);
  return Reply{400, "application/json; charset=UTF-8", ErrorJson(400, problem)};
}

DriveStandIn::Reply DriveStandIn::Handle(const Request& r, bool& stall) {
  const std::string files = "/drive/v3/files";
  const std::string uploads = "/upload/drive/v3/files";
  Step step;
  std::string id;
  // Leaves before the request list and the set answers, so SetAnswer has no effect here; UserInfo
  // checks the token on its own.
  if (r.path == "/userinfo") return UserInfo(r);
  if (r.path == "/token") step = Step::Token;
  else if (r.path == files) step = Step::List;
  else if (r.path == uploads) step = Step::Create;
  else if (r.path.rfind(uploads + "/", 0) == 0) step = Step::Update, id = r.path.substr(uploads.size() + 1);
  else if (r.path.rfind(files + "/", 0) == 0) step = Step::Download, id = r.path.substr(files.size() + 1);
  else return Refuse(r.method + " " + r.path + ": no such endpoint");

  Answer answer = Answer::Ok;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the token check, so a request turned away with 401 is listed as well.
    if (step != Step::Token) requests_.push_back(r.method + " " + r.path);
    if (auto it = answers_.find(step); it != answers_.end()) answer = it->second;
  }
  if (step != Step::Token) {
    std::lock_guard lock(mutex_);
    const std::string bearer = "Bearer ";
    // The token must be one that Token issued. This comes before the set answer, so an unknown
    // token gets 401 even where a stall was asked for.
    const bool known = r.authorization.rfind(bearer, 0) == 0 &&
                       std::find(tokens_.begin(), tokens_.end(), r.authorization.substr(bearer.size())) != tokens_.end();
    if (!known) return Reply{401, "application/json; charset=UTF-8", ErrorJson(401, "Invalid Credentials")};
  }
  switch (answer) {
    case Answer::Ok: break;
    case Answer::Unauthorized: return Reply{401, "application/json; charset=UTF-8", ErrorJson(401, "Invalid Credentials")};
    case Answer::Forbidden:
      return Reply{403, "application/json; charset=UTF-8", ErrorJson(403, "The user's Drive storage quota has been exceeded.")};
    case Answer::NotFound: return Reply{404, "application/json; charset=UTF-8", ErrorJson(404, "File not found.")};
    case Answer::ServerError: return Reply{500, "application/json; charset=UTF-8", ErrorJson(500, "Internal Error")};
    case Answer::Stall: stall = true; return {};
    case Answer::Garbage:
      // The text starts with a zero byte, so its length is given: 2 bytes and the 12 of "not a
      // backup" make 14. Without it the string would end at once.
      if (step == Step::Download) return Reply{200, "application/octet-stream", std::string("\x00\x01not a backup", 14)};
      return Reply{200, "text/html", "<html>garbage"};
  }
  switch (step) {
    case Step::Token: return Token(r);
    case Step::List: return List(r);
    case Step::Create: return Create(r);
    case Step::Update: return Update(r, id);
    case Step::Download: return Download(r, id);
  }
  return Refuse("unreachable");
}

DriveStandIn::Reply DriveStandIn::Token(const Request& r) {
  if (r.method != "POST") return Refuse("token: method " + r.method);
  // Compared as a whole, so a charset behind the type is refused.
  if (r.contentType != "application/x-www-form-urlencoded") return Refuse("token: content type " + r.contentType);
  std::map<std::string, std::string> form;
  if (!ParseQuery(r.body, form)) return Refuse("token: the form does not decode");
  // A field missing from the form reads as empty here and fails the same test as a wrong one.
  if (form["grant_type"] != "refresh_token" || form["refresh_token"].empty())
    return Refuse("token: not a refresh with a refresh token");
  std::lock_guard lock(mutex_);
  const std::string token = "stand-in-access-" + std::to_string(nextToken_++);
  // Earlier tokens stay in the list, so a new one does not end them, and the expiry told to the
  // client is not enforced here.
  tokens_.push_back(token);
  return Reply{200, "application/json; charset=UTF-8",
               Dump(json{{"access_token", token}, {"expires_in", 3600}, {"token_type", "Bearer"}})};
}

DriveStandIn::Reply DriveStandIn::UserInfo(const Request& r) {
  if (r.method != "GET") return Refuse("userinfo: method " + r.method);
  std::lock_guard lock(mutex_);
  const std::string bearer = "Bearer ";
  if (r.authorization.rfind(bearer, 0) != 0 ||
      std::find(tokens_.begin(), tokens_.end(), r.authorization.substr(bearer.size())) == tokens_.end())
    return Reply{401, "application/json; charset=UTF-8", ErrorJson(401, "Invalid Credentials")};
  return Reply{200, "application/json; charset=UTF-8", Dump(json{{"sub", "stand-in-subject"}})};
}

std::string DriveStandIn::FileJson(const File& f) {
  json j = {{"kind", "drive#file"}, {"id", f.id}, {"name", f.name}, {"mimeType", f.mimeType}};
  // The key is left out when there are no properties, so a client sees no empty object. The
  // content is not part of this text either.
  if (!f.appProperties.empty()) j["appProperties"] = f.appProperties;
  return Dump(j);
}

DriveStandIn::Reply DriveStandIn::List(const Request& r) {
  if (r.method != "GET") return Refuse("list: method " + r.method);
  const auto& q = r.query;
  auto get = [&](const char* key) { return q.count(key) ? q.at(key) : std::string(); };
  // Exactly spaces, fields and q must be there. The first two are compared here; if q is the one
  // missing, get returns an empty text and NameOfQuery refuses it.
  if (q.size() != 3 || get("spaces") != kFolder || get("fields") != kListFields)
    return Refuse("list: query " + r.target.substr(r.path.size()));
  std::string name;
  if (!NameOfQuery(get("q"), name)) return Refuse("list: q is not a name query: " + get("q"));
  json out = {{"files", json::array()}};
  std::lock_guard lock(mutex_);
  // Goes through files_ in the order they were added. A name nobody has gives an empty list with
  // status 200, not an error.
  for (const File& f : files_)
    if (f.name == name) out["files"].push_back(json::parse(FileJson(f)));
  return Reply{200, "application/json; charset=UTF-8", Dump(out)};
}

// Accepts one exact layout of two parts. On failure problem gets the reason and the function
// returns false; metadata and content are set only on success.
bool DriveStandIn::ReadMultipart(const Request& r, std::string& metadata, std::string& content, std::string& problem) {
  const std::string prefix = "multipart/related; boundary=";
  if (r.contentType.rfind(prefix, 0) != 0) return problem = "content type " + r.contentType, false;
  const std::string boundary = r.contentType.substr(prefix.size());
  // 70 characters is the longest boundary that MIME allows.
  if (boundary.empty() || boundary.size() > 70) return problem = "boundary '" + boundary + "'", false;
  const std::string open = "--" + boundary + "\r\n";
  const std::string between = "\r\n--" + boundary + "\r\n";
  const std::string close = "\r\n--" + boundary + "--\r\n";
  const std::string& b = r.body;
  if (b.rfind(open, 0) != 0) return problem = "the body does not open with the boundary", false;
  const size_t mid = b.find(between, open.size());
  if (mid == std::string::npos) return problem = "the body has no second part", false;
  if (b.size() < close.size() || b.compare(b.size() - close.size(), close.size(), close) != 0)
    return problem = "the body does not close with the boundary", false;
  const std::string first = b.substr(open.size(), mid - open.size());
  // For the boundary "B", open, between and close take 5, 7 and 9 bytes. In a body of 120 bytes
  // with a first part of 50, mid is 55, and the second part has 120 - 9 - 55 - 7 = 49 bytes.
  const std::string second = b.substr(mid + between.size(), b.size() - close.size() - mid - between.size());
  // Also catches a third part, whose delimiter would lie inside this text.
  if (second.find("--" + boundary) != std::string::npos) return problem = "the content holds the boundary", false;
  const std::string jsonHead = "Content-Type: application/json; charset=UTF-8\r\n\r\n";
  const std::string contentHead = "Content-Type: application/octet-stream\r\n\r\n";
  if (first.rfind(jsonHead, 0) != 0) return problem = "the first part is no JSON part", false;
  if (second.rfind(contentHead, 0) != 0) return problem = "the second part is no octet-stream part", false;
  metadata = first.substr(jsonHead.size());
  content = second.substr(contentHead.size());
  return true;
}

DriveStandIn::Reply DriveStandIn::Create(const Request& r) {
  if (r.method != "POST") return Refuse("create: method " + r.method);
  if (r.query != std::map<std::string, std::string>{{"uploadType", "multipart"}})
    return Refuse("create: query " + r.target.substr(r.path.size()));
  std::string metadata, content, problem;
  if (!ReadMultipart(r, metadata, content, problem)) return Refuse("create: " + problem);
  // Bad JSON gives a discarded value instead of an exception, and is_object is false for it. The
  // contains tests must come first, because reading a missing key of a const object is undefined.
  const json m = json::parse(metadata, nullptr, false);
  if (!m.is_object() || !m.contains("name") || !m["name"].is_string() || m["name"].get<std::string>().empty())
    return Refuse("create: the metadata has no name");
  if (!m.contains("parents") || m["parents"] != json::array({kFolder}))
    return Refuse("create: the parents are not [\"appDataFolder\"]");
  if (!m.contains("mimeType") || m["mimeType"] != "application/octet-stream")
    return Refuse("create: the MIME type is not application/octet-stream");
  File f;
  if (m.contains("appProperties")) {
    if (!m["appProperties"].is_object()) return Refuse("create: appProperties is no object");
    for (const auto& [k, v] : m["appProperties"].items()) {
      if (!v.is_string()) return Refuse("create: appProperties." + k + " is no text");
      f.appProperties[k] = v.get<std::string>();
    }
  }
  // Locked after all checks, so a refused request uses up no id and adds no file.
  std::lock_guard lock(mutex_);
  f.id = "1Fw_Id-" + std::to_string(nextId_++);
  f.name = m["name"].get<std::string>();
  f.mimeType = "application/octet-stream";
  f.content = content;
  files_.push_back(f);
  return Reply{200, "application/json; charset=UTF-8", FileJson(f)};
}

DriveStandIn::Reply DriveStandIn::Update(const Request& r, const std::string& id) {
  if (r.method != "PATCH") return Refuse("update: method " + r.method);
  std::string content;
  std::map<std::string, std::string> props;
  // Two forms are accepted: media replaces the content alone, while multipart carries properties
  // as well and must have them.
  if (r.query == std::map<std::string, std::string>{{"uploadType", "media"}}) {
    if (r.contentType != "application/octet-stream") return Refuse("update: content type " + r.contentType);
    content = r.body;
  } else if (r.query == std::map<std::string, std::string>{{"uploadType", "multipart"}}) {
    std::string metadata, problem;
    if (!ReadMultipart(r, metadata, content, problem)) return Refuse("update: " + problem);
    const json m = json::parse(metadata, nullptr, false);
    if (!m.is_object() || !m.contains("appProperties") || !m["appProperties"].is_object())
      return Refuse("update: the metadata has no appProperties");
    for (const auto& [k, v] : m["appProperties"].items()) {
      if (!v.is_string()) return Refuse("update: appProperties." + k + " is no text");
      props[k] = v.get<std::string>();
    }
  } else {
    return Refuse("update: query " + r.target.substr(r.path.size()));
  }
  std::lock_guard lock(mutex_);
  // The form was checked first, so a malformed request for an unknown id gets 400 and not 404.
  for (File& f : files_) {
    if (f.id != id) continue;
    f.content = content;
    // Properties are merged: keys that were not sent keep their values. Other metadata, such as a
    // name, is not looked at.
    for (const auto& [k, v] : props) f.appProperties[k] = v;
    return Reply{200, "application/json; charset=UTF-8", FileJson(f)};
  }
  return Reply{404, "application/json; charset=UTF-8", ErrorJson(404, "File not found: " + id + ".")};
}

DriveStandIn::Reply DriveStandIn::Download(const Request& r, const std::string& id) {
  if (r.method != "GET") return Refuse("download: method " + r.method);
  if (r.query != std::map<std::string, std::string>{{"alt", "media"}})
    return Refuse("download: query " + r.target.substr(r.path.size()));
  std::lock_guard lock(mutex_);
  for (const File& f : files_)
    if (f.id == id) return Reply{200, "application/octet-stream", f.content};
  // An unknown id is a normal outcome, so it does not go through Refuse and leaves nothing in
  // Problems.
  return Reply{404, "application/json; charset=UTF-8", ErrorJson(404, "File not found: " + id + ".")};
}

}  // namespace fw::app
