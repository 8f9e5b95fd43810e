/*
 * Drives one IPv4 TCP connection through polls that never wait, turning what the descriptor shows
 * into calls of the socket's event table. Create or AdoptHandle supplies the handle, Connect only
 * starts a connection, and a later Poll settles it. The flags connecting_, listening_ and
 * connected_ choose which part of Poll applies. Send and Receive feed the next poll: a send that
 * would block sets write_owed_, and a receive that leaves bytes behind sets data_pending_, which
 * also holds back a close. Once the closing entry agrees, Close drops the handle and cancels the
 * socket's lookups.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/net_errors.h"
#include "platform/net/resolver.h"

namespace {

// Bridges the resolver's plain function pointer to the virtual ConnectResolved. The socket pointer
// is usable here because Close cancels the socket's lookups, so their completion does not run
// later.
gResult ResolveThenConnect(const gCString& host, uint32_t address, void* user, CTCPSocket* socket) {
  return socket->ConnectResolved(host, address, user);
}

bool MakeNonBlocking(int handle) {
  const int flags = fcntl(handle, F_GETFL, 0);
  return flags >= 0 && fcntl(handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Reading SO_ERROR also clears it, so a caller gets one chance to see the error and must keep the
// answer. If the query itself fails, its own errno stands in.
int SocketError(int handle) {
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

}  // namespace

CTCPSocket::~CTCPSocket() { Close(); }

uint32_t CTCPSocket::GetLocalIPAddress() {
  // The interfaces rather than a lookup of the machine's own name, which can wait on a name
  // server and often fails in containers.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  uint32_t address = 0, loopback = 0;
  for (const ifaddrs* entry = list; entry && !address; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
    const uint32_t found = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    if (entry->ifa_flags & IFF_LOOPBACK) {
      if (!loopback) loopback = found;
    } else {
      address = found;
    }
  }
  freeifaddrs(list);
  return address ? address : loopback;
}

gResult CTCPSocket::Fail(int32_t wsa_error) {
  last_error_ = wsa_error;
  return GetErrFatality(wsa_error);
}

// An empty slot counts as success, so an unset entry never stops an operation. The user word is
// this socket's own even when `socket` is another one, as in Accept.
gResult CTCPSocket::Call(int32_t index, CTCPSocket* socket, int32_t value) {
  return entries_[index] ? entries_[index](socket, value, users_[index]) : kResultSuccess;
}

void CTCPSocket::SetEntry(int32_t index, CSocketEntry entry, void* user) {
  if (index < 0 || index >= kEntryCount) return;
  entries_[index] = entry;
  users_[index] = user;
}

gResult CTCPSocket::Create(uint16_t default_port) {
  default_port_ = default_port;
  // An existing handle is kept, which lets Accept run CreateWithCallbacks on a socket that has
  // already adopted its connection.
  if (handle_ < 0) {
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0) return Fail(WsaErrorFromErrno(errno));
    handle_ = handle;
  }
  if (!MakeNonBlocking(handle_)) {
    Close();
    return kResultNetworkFatal;
  }
  local_address_ = GetLocalIPAddress();
  return kResultSuccess;
}

gResult CTCPSocket::CreateWithCallbacks(CSocketEntry spare0, CSocketEntry spare1, CSocketEntry accepted,
                                        CSocketEntry waiting, CSocketEntry connected, CSocketEntry readable,
                                        CSocketEntry writable, CSocketEntry closing, uint16_t default_port) {
  // The array follows the index order of the table, where connected (3) precedes waiting (4),
  // while the parameters come the other way round. Entries 8 to 11 are left as they are.
  const CSocketEntry entries[] = {spare0, spare1, accepted, connected, waiting, readable, writable, closing};
  for (int32_t i = 0; i < 8; ++i) SetEntry(i, entries[i], this);
  return Create(default_port);
}

gResult CTCPSocket::AdoptHandle(int handle) {
  // Adopting the handle already held must not close it, hence the comparison.
  if (handle_ >= 0 && handle_ != handle) {
    ::close(handle_);
    handle_ = -1;
  }
  // Ownership is taken before the step that can fail, so on failure the handle is closed along
  // with this socket.
  handle_ = handle;
  if (!MakeNonBlocking(handle_)) return kResultNetworkFatal;
  int accepting = 0;
  socklen_t size = sizeof accepting;
  listening_ = getsockopt(handle_, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting;
  // A connection, like one just made, can take data at once.
  write_owed_ = !listening_;
  connecting_ = false;
  return kResultSuccess;
}

gResult CTCPSocket::Connect(uint32_t address, uint16_t port) {
  const uint16_t used = port ? port : default_port_;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(used);
  peer.sin_addr.s_addr = address;
  // EINPROGRESS is the normal answer of a non-blocking connect, not a failure.
  if (::connect(handle_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
    // The error is taken before Close, whose system calls may overwrite errno.
    const int32_t error = WsaErrorFromErrno(errno);
    last_error_ = error;
    Close();
    return GetErrFatality(error);
  }
  // Even a connect that succeeded at once is reported by the next poll, as one in progress.
  SetState(kStateConnecting);
  connecting_ = true;
  remote_port_ = port;
  remote_address_ = address;
  return kResultSuccess;
}

gResult CTCPSocket::ConnectByName(const gCString& host, uint16_t port) {
  // The port waits in remote_port_ because the completion brings back only the host, address and
  // user word.
  remote_port_ = port ? port : default_port_;
  int32_t error = 0;
  const gResult result = CResolver::Get().StartLookup(this, host, &ResolveThenConnect, nullptr, &error);
  // A dotted quad has already run ConnectResolved inside StartLookup, so a zero `error` must not
  // wipe out a last error that Connect stored there.
  if (error) last_error_ = error;
  return result;
}

gResult CTCPSocket::ConnectResolved(const gCString&, uint32_t address, void*) {
  if (address) {
    const gResult result = Connect(address, remote_port_);
    if (result != kResultSuccess) return result;
    Call(kEntryLookupDone, this, 0);
  } else {
    SetState(kStateFailed);
    Call(kEntryLookupFailed, this, 0);
  }
  return kResultSuccess;
}

int32_t CTCPSocket::ProbeClose(int16_t revents, int32_t& error) {
  error = 0;
  if (revents & (POLLERR | POLLNVAL)) {
    const int code = SocketError(handle_);
    // A poll error with no pending socket error is reported as a reset, so an answer of 2 does not
    // depend on SO_ERROR still holding a value.
    error = code ? WsaErrorFromErrno(code) : kWsaEConnReset;
    return 2;
  }
  if (!(revents & (POLLIN | POLLHUP))) return 0;
  // Readable with nothing to read: the peer has closed (recv answers 0) or reset.
  char byte;
  // MSG_PEEK leaves the byte in the queue for Receive.
  const ssize_t peeked = recv(handle_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) return 0;
  if (peeked == 0) return 1;
  if (errno == EAGAIN || errno == EINTR) return 0;
  error = WsaErrorFromErrno(errno);
  return 2;
}

gResult CTCPSocket::Poll() {
  if (handle_ < 0) return kResultSuccess;
  pollfd entry{handle_, static_cast<int16_t>(POLLIN | (connecting_ || write_owed_ ? POLLOUT : 0)), 0};
  if (::poll(&entry, 1, 0) < 0) {
    if (errno == EINTR) return kResultSuccess;
    return Fail(WsaErrorFromErrno(errno));
  }
  const int16_t revents = entry.revents;

  if (connecting_) {
    // A refused connect shows as an error or hang-up rather than as plain writability, so all
    // three end the wait.
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return kResultSuccess;
    connecting_ = false;
    const int32_t error = WsaErrorFromErrno(SocketError(handle_));
    const uint32_t asked = remote_address_;
    gResult result = UpdatePeerAddress();
    if (result != kResultSuccess) return result;
    int32_t success = 0;
    // The peer address is a second check: for an unconnected socket UpdatePeerAddress sets it to
    // 0, which differs from the address asked for.
    if (error == 0 && remote_address_ == asked) {
      SetState(kStateConnected);
      connected_ = 1;
      success = 1;
      write_owed_ = true;
    } else {
      // This must follow UpdatePeerAddress, which clears the last error when the socket is not
      // connected.
      last_error_ = error;
      SetState(kStateFailed);
      connected_ = 0;
      if ((result = Close()) != kResultSuccess) return result;
    }
    result = Call(kEntryConnected, this, success);
    if (result != kResultSuccess || handle_ < 0) return result;
    return kResultSuccess;
  }

  if (listening_) {
    // The entry is called again on each poll until Accept takes the connection.
    if (revents & POLLIN) Call(kEntryWaiting, this, 0);
    return kResultSuccess;
  }
  // A socket neither connected nor connecting has nothing to report (poll(2) calls it hung up).
  if (!connected_) return kResultSuccess;

  int waiting = 0;
  const bool has_data = (revents & POLLIN) && ioctl(handle_, FIONREAD, &waiting) == 0 && waiting > 0;
  // Bytes left unread raise the event again on the next poll, so a reader may take part of the
  // data and return.
  if (has_data || data_pending_) {
    readable_ = 1;
    const gResult result = Call(kEntryReadable, this, 0);
    if (result != kResultSuccess) return result;
    // An entry may close the socket, which ends the poll here, but it must not delete it, since
    // members are read after the call.
    if (handle_ < 0) return kResultSuccess;
  }
  // A connection is writable most of the time; write_owed_ reduces that to one event after the
  // connect and one after each send that would block.
  if (write_owed_ && (revents & POLLOUT)) {
    write_owed_ = false;
    writable_ = 1;
    const gResult result = Call(kEntryWritable, this, 0);
    if (result != kResultSuccess) return result;
    if (handle_ < 0) return kResultSuccess;
  }
  // The close shows only once nothing is left to read, so data sent just before it is delivered.
  int32_t error = 0;
  // If the peer sends 10 bytes and closes, this poll only reports readable. Once they are
  // received, a later poll finds 0 bytes waiting, the peek answers 0, and the close goes through.
  const int32_t closing = has_data ? 0 : ProbeClose(revents, error);
  if (closing || close_pending_) return PollClose(closing != 0, error);
  return kResultSuccess;
}

gResult CTCPSocket::PollClose(bool event, int32_t error) {
  // Only the first sighting of a close decides between kStateClosed and kStateClosedError; while
  // one is pending, later sightings do not change it.
  const bool first = event && !close_pending_;
  if (data_pending_) {
    // Whatever the close came with, the data still waiting is received first.
    if (first && error) close_error_ = 1;
    close_pending_ = 1;
    return kResultSuccess;
  }
  // The state is set before Close, which clears close_error_ and calls the closing entry; that
  // entry thus already sees the final state.
  SetState(close_error_ || (first && error) ? kStateClosedError : kStateClosed);
  if (first && error) last_error_ = error;
  connected_ = 0;
  return Close();
}

gResult CTCPSocket::Send(int32_t& count, CMemBlockT<uint8_t>& buffer) {
  if (count < 0 || count > buffer.GetCount()) {
    count = -1;
    return kResultBadParameter;
  }
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE,
  // which would end the process by default.
  const ssize_t sent = handle_ < 0 ? -1 : ::send(handle_, buffer.GetData(), static_cast<size_t>(count), MSG_NOSIGNAL);
  if (sent < 0) {
    const int32_t error = handle_ < 0 ? kWsaENotSock : WsaErrorFromErrno(errno);
    count = -1;
    if (error == kWsaEWouldBlock) {
      writable_ = 0;
      write_owed_ = true;
    }
    return Fail(error);
  }
  count = static_cast<int32_t>(sent);
  bytes_sent_ += static_cast<uint32_t>(count);
  // With 10 bytes in the buffer, `count` 6 and 4 accepted, `rest` is 6: bytes 4 to 9 move to the
  // front and the buffer shrinks to 6. The ranges overlap, hence memmove.
  const int32_t rest = buffer.GetCount() - count;
  if (rest == 0) {
    buffer.Resize(0, 0);
  } else if (count > 0) {
    std::memmove(buffer.GetData(), buffer.GetData() + count, static_cast<size_t>(rest));
    buffer.Resize(rest, 0);
  }
  return Call(kEntrySent, this, count);
}

gResult CTCPSocket::Receive(int32_t& count, CMemBlockT<uint8_t>& buffer) {
  data_pending_ = 0;
  if (count < 0 || count > buffer.GetCount()) {
    count = 0;
    return kResultBadParameter;
  }
  const ssize_t received = handle_ < 0 ? -1 : ::recv(handle_, buffer.GetData(), static_cast<size_t>(count), 0);
  if (received < 0) {
    const int32_t error = handle_ < 0 ? kWsaENotSock : WsaErrorFromErrno(errno);
    count = 0;
    return Fail(error);
  }
  // The buffer keeps its size, so only its first `count` bytes are new. A count of 0 for a
  // non-zero request means the peer has closed.
  count = static_cast<int32_t>(received);
  int waiting = 0;
  // With 100 bytes waiting and a `count` of 64, 36 remain and data_pending_ is set, so the next
  // poll reports readable again.
  if (ioctl(handle_, FIONREAD, &waiting) == 0 && waiting > 0) data_pending_ = 1;
  bytes_received_ += static_cast<uint32_t>(count);
  return Call(kEntryReceived, this, count);
}

gResult CTCPSocket::Close() {
  connected_ = 0;
  data_pending_ = 0;
  close_pending_ = 0;
  close_error_ = 0;
  if (handle_ >= 0) {
    const gResult result = Call(kEntryClosing, this, 0);
    if (result != kResultSuccess) return result;
    // Linux frees the descriptor even when close reports an error, so it is never retried.
    const int closed = ::close(handle_);
    // Saved at once, before a later call can change errno. It is used only when close failed, and
    // EINTR counts as closed.
    const int error = errno;
    handle_ = -1;
    connecting_ = false;
    write_owed_ = false;
    listening_ = false;
    if (closed != 0 && error != EINTR) {
      CResolver::Get().CancelLookups(this);
      return Fail(WsaErrorFromErrno(error));
    }
  }
  CResolver::Get().CancelLookups(this);
  return kResultSuccess;
}

gResult CTCPSocket::Accept() {
  const int handle = accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
  if (handle < 0) return Fail(WsaErrorFromErrno(errno));
  CTCPSocket* accepted = NewSocket();
  if (!accepted) {
    ::close(handle);
    return kResultOutOfMemory;
  }
  gResult result = accepted->AdoptHandle(handle);
  if (result == kResultSuccess) result = accepted->UpdatePeerAddress();
  // The new socket owns the handle by now, so deleting it also closes the connection.
  if (result != kResultSuccess) {
    delete accepted;
    return result;
  }
  // Checked separately because Call answers success for an empty slot, which would leave the new
  // socket without an owner.
  if (!entries_[kEntryAccepted]) {
    delete accepted;
    return kResultNetworkFatal;
  }
  result = Call(kEntryAccepted, accepted, 0);
  if (result != kResultSuccess) return result;
  // The new socket is still used after its entry answered 0, so that entry must keep it alive. The
  // copied entries get the new socket as their user word, not this socket's words.
  accepted->CreateWithCallbacks(entries_[0], entries_[1], entries_[kEntryAccepted], entries_[kEntryWaiting],
                                entries_[kEntryConnected], entries_[kEntryReadable], entries_[kEntryWritable],
                                entries_[kEntryClosing], default_port_);
  accepted->connected_ = 1;
  accepted->SetState(kStateConnected);
  return kResultSuccess;
}

gResult CTCPSocket::UpdatePeerAddress() {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  if (getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
    remote_address_ = peer.sin_addr.s_addr;
    remote_port_ = ntohs(peer.sin_port);
    return kResultSuccess;
  }
  const int32_t error = WsaErrorFromErrno(errno);
  // Not being connected is an ordinary answer here, so it clears the peer and the last error and
  // succeeds.
  if (error == kWsaENotConn) {
    remote_address_ = 0;
    remote_port_ = 0;
    last_error_ = 0;
    return kResultSuccess;
  }
  return Fail(error);
}
