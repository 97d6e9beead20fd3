/*
 * Looks up an IPv4 address for a host name on a detached thread, so the asking side polls for the
 * answer instead of waiting. Start calls Cancel, copies the name into a block held by both sides,
 * and runs the resolver on the thread. Poll's acquire load pairs with the thread's release store,
 * so address is read only after it was written.
 */
#include "engine/net/znet_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <string>

#include "seam/gp2x_seam.h"

namespace {

// The resolver set by SetResolver, or null to use ZNetResolve.
std::atomic<ZNetResolver> g_resolver{nullptr};

}  // namespace

// What the asking side and the looking-up thread share; whichever is done with it last frees it.
struct ZNetLookup::Shared {
  std::string name;
  uint32_t address = 0;             // written before state says FOUND
  std::atomic<int> state{ZNET_LOOKUP_WAITING};
};

bool ZNetResolve(const char* name, uint32_t& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (!name || getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return false;
  bool found = false;
  // Only the first AF_INET entry holding a full sockaddr_in is taken; when there is none, address
  // is left as it was.
  for (const addrinfo* a = list; a && !found; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    found = true;
  }
  freeaddrinfo(list);
  return found;
}

bool ZNetLookup::Start(const char* name) {
  Cancel();
  if (!name) return false;
  auto s = std::make_shared<Shared>();
  s->name = name;
  ZNetResolver resolve = g_resolver.load();
  if (!resolve) resolve = ZNetResolve;
  gp2x::Thread thread;
  const bool started = thread.start("name lookup", [s, resolve] {
    uint32_t address = 0;
    bool found;
    {
      // A name server answers in its own time, which is none of the program's.
      gp2x::OutsideWait outside;
      found = resolve(s->name.c_str(), address);
    }
    s->address = address;
    s->state.store(found ? ZNET_LOOKUP_FOUND : ZNET_LOOKUP_FAILED, std::memory_order_release);
  });
  // When the thread cannot start, this lookup's block is not kept.
  if (!started) return false;
  thread.detach();
  shared = std::move(s);
  return true;
}

int ZNetLookup::Poll(uint32_t& address) {
  // After one FOUND or FAILED answer the block is released, so every later Poll reports FAILED
  // until the next Start.
  if (!shared) return ZNET_LOOKUP_FAILED;
  const int state = shared->state.load(std::memory_order_acquire);
  if (state == ZNET_LOOKUP_WAITING) return state;
  if (state == ZNET_LOOKUP_FOUND) address = shared->address;
  shared.reset();
  return state;
}

void ZNetLookup::SetResolver(ZNetResolver resolver) { g_resolver.store(resolver); }
