/*
 * Runs a small HTTP server on one background thread that polls its sockets. Bytes gather in a
 * Connection until ParseRequest finds a whole request; Answer then decides the reply, and Serve
 * writes it and closes the socket. The connections belong to that thread alone, while requests,
 * files, scores, failures and the subject are shared with callers on other threads under m_. The
 * public readers hand out copies, so a result stays valid while the server goes on. Destroying the
 * object ends the thread before its descriptors are closed.
 */
#include "app/cloud_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "net/oauth_loopback.h"

namespace fw::app {

using engine::Log;
using engine::Result;
using nlohmann::json;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// One connection: what it has sent so far; `stalled` when it is never to be answered.
struct Connection {
  int fd = -1;
  std::string in;
  bool stalled = false;
};

// The request in `in` once it is whole (headers and the body its Content-Length gives).
bool ParseRequest(const std::string& in, CloudStandIn::Request& r) {
  // The blank line ends the headers. Until it has arrived, false makes Serve keep reading, and the
  // text is parsed from its start again after the next read.
  const size_t end = in.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  size_t at = in.find("\r\n");
  const std::string line = in.substr(0, at);
  const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 <= sp1) return false;
  r.method = line.substr(0, sp1);
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = target.find('?');
  r.path = target.substr(0, q);
  r.query = q == std::string::npos ? "" : target.substr(q + 1);
  r.headers.clear();
  // at stands on the line break before a header, hence the + 2. The break after the last header is
  // at end, which stops the loop. A repeated header keeps its last value.
  while (at < end) {
    const size_t next = in.find("\r\n", at + 2);
    const std::string h = in.substr(at + 2, next - at - 2);
    if (const size_t colon = h.find(':'); colon != std::string::npos)
      r.headers[Lower(h.substr(0, colon))] = Trim(h.substr(colon + 1));
    at = next;
  }
  size_t length = 0;
  if (auto it = r.headers.find("content-length"); it != r.headers.end()) {
    const std::string& v = it->second;
    // Nine digits at most keep stoul in range, and the digit test keeps it from throwing on other
    // text.
    if (v.empty() || v.size() > 9 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    length = std::stoul(v);
  }
  // The 4 is the length of the blank line. With end at 60 and a Content-Length of 10 the request
  // is whole from 74 bytes on; bytes beyond that stay out of the body.
  if (in.size() < end + 4 + length) return false;
  r.body = in.substr(end + 4, length);
  return true;
}

// The parts of a multipart body, (headers, content) each.
std::vector<std::pair<std::string, std::string>> Parts(const std::string& body, const std::string& contentType) {
  std::vector<std::pair<std::string, std::string>> parts;
  const size_t b = contentType.find("boundary=");
  if (b == std::string::npos) return parts;
  std::string boundary = contentType.substr(b + 9);
  if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
  const std::string delimiter = "--" + boundary;
  size_t at = body.find(delimiter);
  while (at != std::string::npos) {
    at += delimiter.size();
    // Two dashes straight after the delimiter close the multipart body, and what follows them is
    // ignored.
    if (body.compare(at, 2, "--") == 0) break;
    const size_t headersEnd = body.find("\r\n\r\n", at);
    const size_t next = body.find("\r\n" + delimiter, headersEnd);
    // One part without a blank line or a following delimiter voids the whole result, which Answer
    // turns into a 400.
    if (headersEnd == std::string::npos || next == std::string::npos) return {};
    parts.emplace_back(body.substr(at, headersEnd - at), body.substr(headersEnd + 4, next - headersEnd - 4));
    // Skips just the line break, so that at stands on the next delimiter as the loop expects.
    at = next + 2;
  }
  return parts;
}

json FileJson(const CloudStandIn::File& f) {
  return {{"id", f.id}, {"name", f.name}, {"appProperties", f.appProperties}};
}

// The name of a drive query "name = 'X'" (quotes and backslashes escaped with '\').
std::string QueriedName(const std::string& q) {
  const size_t open = q.find('\'');
  std::string name;
  // Reads from the first quote to the next unescaped one: name = 'it\'s' gives it's. Without a
  // quote the loop does not run and the name is empty.
  for (size_t i = open == std::string::npos ? q.size() : open + 1; i < q.size(); ++i) {
    if (q[i] == '\\' && i + 1 < q.size()) name += q[++i];
    else if (q[i] == '\'') break;
    else name += q[i];
  }
  return name;
}

}  // namespace

Result<std::unique_ptr<CloudStandIn>> CloudStandIn::Start() {
  using R = Result<std::unique_ptr<CloudStandIn>>;
  std::unique_ptr<CloudStandIn> s(new CloudStandIn());
  // The listening socket must not block, because Serve calls accept4 until it fails.
  s->listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is still zero here, so the system picks a free one and getsockname reads it back. On
  // a failed return the destructor closes what was opened, with no thread to join yet.
  if (s->listenFd_ < 0 || ::bind(s->listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s->listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::listen(s->listenFd_, 64) != 0)
    return R::Fail(std::string("cloud stand-in: cannot listen: ") + std::strerror(errno));
  s->port_ = ntohs(a.sin_port);
  s->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wakeFd_ < 0) return R::Fail(std::string("cloud stand-in: eventfd: ") + std::strerror(errno));
  // The object stays where it is when the unique_ptr moves to the caller, so the thread can keep
  // the bare pointer. The thread starts last, once the descriptors it reads are set.
  CloudStandIn* raw = s.get();
  s->thread_ = std::thread([raw] { raw->Serve(); });
  return R(std::move(s));
}

CloudStandIn::~CloudStandIn() {
  if (thread_.joinable()) {
    // Writing to the eventfd makes poll in Serve return, which ends its loop. The join comes
    // before the closes because Serve uses both descriptors until it returns.
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) != sizeof one) Log::Error("cloud stand-in: cannot wake its thread");
    thread_.join();
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string CloudStandIn::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void CloudStandIn::Fail(const std::string& pathPrefix, int status) {
  std::lock_guard lock(m_);
  // A prefix has one entry at most; setting it again moves it to the end. Answer takes the first
  // match, so with "/drive" set before "/drive/v3/files" the shorter one decides.
  std::erase_if(failures_, [&](const Failure& f) { return f.pathPrefix == pathPrefix; });
  failures_.push_back({pathPrefix, status});
}

void CloudStandIn::Heal() {
  std::lock_guard lock(m_);
  failures_.clear();
}

void CloudStandIn::SetSubject(const std::string& subject) {
  std::lock_guard lock(m_);
  subject_ = subject;
}

void CloudStandIn::AddFile(const File& file) {
  std::lock_guard lock(m_);
  files_.push_back(file);
}

std::vector<CloudStandIn::Request> CloudStandIn::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}

std::vector<CloudStandIn::Request> CloudStandIn::TakeRequests() {
  std::lock_guard lock(m_);
  // Reading and emptying under one lock means that no request recorded in between is lost.
  return std::exchange(requests_, {});
}

std::vector<CloudStandIn::File> CloudStandIn::files() const {
  std::lock_guard lock(m_);
  return files_;
}

std::vector<std::string> CloudStandIn::scores() const {
  std::lock_guard lock(m_);
  return scores_;
}

bool CloudStandIn::Answer(const Request& r, int& status, std::string& type, std::string& body) {
  std::lock_guard lock(m_);
  // Recorded before the failures are looked at, so refused and stalled requests show up too.
  requests_.push_back(r);
  type = "application/json";
  status = 200;
  for (const Failure& f : failures_) {
    if (r.path.rfind(f.pathPrefix, 0) != 0) continue;
    if (f.status == 0) return false;
    if (f.status < 0) {
      body = "<html>not what you asked for";
      type = "text/html";
    } else {
      status = f.status;
      body = json{{"error", {{"code", f.status}, {"message", "refused by the stand-in"}}}}.dump();
    }
    return true;
  }
  const std::map<std::string, std::string> query = ParseForm(r.query);
  // The pointer leads into files_, so it holds only while m_ is locked and nothing is added to
  // files_.
  auto fileById = [this](const std::string& id) -> File* {
    for (File& f : files_)
      if (f.id == id) return &f;
    return nullptr;
  };
  auto notFound = [&] {
    status = 404;
    body = R"({"error":{"code":404,"message":"not found"}})";
    return true;
  };
  const std::string filesPath = "/drive/v3/files", uploadPath = "/upload/drive/v3/files";
  if (r.method == "POST" && r.path == "/token") {
    body = R"({"access_token":"standin-access","expires_in":3600,"token_type":"Bearer"})";
  } else if (r.method == "GET" && r.path == "/userinfo") {
    body = json{{"sub", subject_}}.dump();
  } else if (r.method == "POST" && r.path.starts_with("/games/v1/leaderboards/") && r.path.ends_with("/scores")) {
    // 23 is the length of "/games/v1/leaderboards/" and 7 that of "/scores". For the id "abc" the
    // path has 33 characters, and 33 - 23 - 7 leaves 3.
    const std::string id = r.path.substr(23, r.path.size() - 23 - 7);
    auto score = query.find("score");
    if (score == query.end()) return status = 400, body = R"({"error":{"code":400}})", true;
    scores_.push_back(id + " " + score->second);
    body = json{{"kind", "games#playerScoreResponse"}, {"leaderboardId", id}}.dump();
  } else if (r.method == "GET" && r.path == filesPath) {
    auto q = query.find("q");
    const std::string name = q == query.end() ? "" : QueriedName(q->second);
    json list = json::array();
    for (const File& f : files_)
      if (f.name == name) list.push_back(FileJson(f));
    body = json{{"files", list}}.dump();
  } else if (r.method == "GET" && r.path.starts_with(filesPath + "/")) {
    File* f = fileById(r.path.substr(filesPath.size() + 1));
    if (!f) return notFound();
    type = "application/octet-stream";
    body = f->content;
  } else if ((r.method == "POST" && r.path == uploadPath) ||
             (r.method == "PATCH" && r.path.starts_with(uploadPath + "/"))) {
    // f is the file to fill in: one already in files_ for PATCH, the local one for POST. A POST
    // joins files_ after its body was accepted, so a bad one leaves no file behind, though its id
    // is used up.
    File* f = nullptr;
    File created;
    if (r.method == "PATCH") {
      f = fileById(r.path.substr(uploadPath.size() + 1));
      if (!f) return notFound();
    } else {
      created.id = "standin" + std::to_string(nextId_++);
      f = &created;
    }
    auto ct = r.headers.find("content-type");
    const std::string contentType = ct == r.headers.end() ? "" : ct->second;
    if (contentType.starts_with("multipart/related")) {
      auto parts = Parts(r.body, contentType);
      // Parsing without exceptions gives a discarded value on bad JSON. That is no object, and
      // neither is the null used when there are not two parts, so one test covers both.
      const json meta = parts.size() == 2 ? json::parse(parts[0].second, nullptr, false) : json();
      if (!meta.is_object()) return status = 400, body = R"({"error":{"code":400,"message":"bad multipart"}})", true;
      // Only what the metadata names is changed: a missing name stays as it was, and properties
      // are merged key by key.
      if (meta.contains("name") && meta["name"].is_string()) f->name = meta["name"].get<std::string>();
      if (meta.contains("appProperties") && meta["appProperties"].is_object())
        for (const auto& [k, v] : meta["appProperties"].items())
          if (v.is_string()) f->appProperties[k] = v.get<std::string>();
      f->content = parts[1].second;
    } else {
      f->content = r.body;
    }
    // f pointed at the local file, so it is moved on to the stored copy.
    if (r.method == "POST") files_.push_back(created), f = &files_.back();
    body = FileJson(*f).dump();
  } else {
    return notFound();
  }
  return true;
}

void CloudStandIn::Serve() {
  std::vector<Connection> connections;
  std::vector<pollfd> polled;
  for (;;) {
    // The list is rebuilt for each poll: entry 0 is the wake descriptor, entry 1 the listener, and
    // connection i sits at i + 2.
    polled.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
    // A stalled connection asks for no events, or unread input would wake the loop again and
    // again; poll reports errors and hang-ups regardless.
    for (const Connection& c : connections) polled.push_back({c.fd, static_cast<short>(c.stalled ? 0 : POLLIN), 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      Log::Error(std::string("cloud stand-in: poll: ") + std::strerror(errno));
      break;
    }
    if (polled[0].revents) break;
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      if (!polled[i + 2].revents) continue;
      if (c.stalled) {  // only a hang-up wakes a stalled connection: the client gave up
        ::close(c.fd);
        // -1 marks the connection for removal after the loop. Erasing it here would shift the ones
        // behind it away from their entries in polled.
        c.fd = -1;
        continue;
      }
      char buffer[16384];
      const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        ::close(c.fd);
        c.fd = -1;
        continue;
      }
      c.in.append(buffer, static_cast<size_t>(n));
      Request r;
      if (!ParseRequest(c.in, r)) continue;
      int status = 200;
      std::string type, body;
      if (!Answer(r, status, type, body)) {
        c.stalled = true;
        continue;
      }
      const std::string out = "HTTP/1.1 " + std::to_string(status) + " Stand-in\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                              body;
      size_t sent = 0;
      // A write may take only part of the text, so sent tracks the progress. A client that takes
      // nothing for one second gets a cut answer, since other connections wait meanwhile.
      while (sent < out.size()) {
        pollfd w{c.fd, POLLOUT, 0};
        if (::poll(&w, 1, 1000) <= 0) break;
        const ssize_t k = ::write(c.fd, out.data() + sent, out.size() - sent);
        if (k <= 0 && errno != EAGAIN && errno != EINTR) break;
        if (k > 0) sent += static_cast<size_t>(k);
      }
      ::close(c.fd);
      c.fd = -1;
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    if (polled[1].revents & POLLIN) {
      // Takes all waiting connections at once. They are added after the loop above, which needs
      // connections to match polled.
      for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        connections.push_back({fd, {}, false});
      }
    }
  }
  for (Connection& c : connections) ::close(c.fd);
}

}  // namespace fw::app
