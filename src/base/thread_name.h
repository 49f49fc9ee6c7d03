#pragma once
// Names the calling thread, so that `top -H`, perf and a debugger show what each thread is for.
#include <pthread.h>

#include <string>

namespace fw {

// The system keeps at most 15 characters; a longer name is cut.
inline void NameThisThread(const std::string& name) {
  const std::string cut = name.substr(0, 15);
  (void)pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace fw
