#pragma once
// CTCPSocket: a non-blocking IPv4 TCP socket that never blocks and starts no thread. Its owner
// calls Poll on the user-interface thread (every heartbeat may); the poll turns what happened on
// the connection into calls of the socket's event table: connect completed, data readable,
// writable, connection waiting, closing. Names resolve through CResolver. Every system error is
// kept as the last error (a Windows Sockets number, net_errors.h) and answered through
// GetErrFatality: kResultNetwork (27) for transient failures, kResultNetworkFatal (28) otherwise.
// Data that arrives with the peer's close is delivered (readable) before the close is reported.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/wide_string.h"

class CTCPSocket;

// An event-table entry: the socket (for "connection accepted", the new one), a value (the success
// flag of "connect completed", the byte count of "sent" and "received", else 0) and the entry's
// user word. A non-zero answer stops the operation that called it, where the entry says so.
using CSocketEntry = gResult (*)(CTCPSocket* socket, int32_t value, void* user);

class CTCPSocket : public gCCmdTarget {
 public:
  enum : int32_t {
    kStateIdle = 0,
    kStateConnecting = 1,
    kStateFailed = 2,
    kStateConnected = 3,
    kStateClosed = 4,
    kStateClosedError = 5,
  };
  // The event table, in index order.
  enum : int32_t {
    kEntrySpare0 = 0,       // never called; copied to accepted sockets
    kEntrySpare1 = 1,       // never called; copied to accepted sockets
    kEntryAccepted = 2,     // Accept made a socket for a waiting connection; the entry owns it
    kEntryConnected = 3,    // the connect finished: value 1 connected, 0 failed (answer returned by Poll)
    kEntryWaiting = 4,      // a connection waits on a listening socket (answer ignored)
    kEntryReadable = 5,     // data can be received
    kEntryWritable = 6,     // data can be sent (after the connect, and after a send that would block)
    kEntryClosing = 7,      // Close is about to close the handle; non-zero keeps it open
    kEntryLookupDone = 8,   // ConnectByName found the address and connects (answer ignored)
    kEntryLookupFailed = 9, // ConnectByName found no address (answer ignored)
    kEntrySent = 10,        // Send sent value bytes
    kEntryReceived = 11,    // Receive received value bytes
    kEntryCount = 12,
  };

  CTCPSocket() = default;
  // Closes the socket.
  ~CTCPSocket() override;
  CTCPSocket(const CTCPSocket&) = delete;
  CTCPSocket& operator=(const CTCPSocket&) = delete;

  // The first IPv4 address of a network interface that is up, loopback last (network byte
  // order); 0 when there is none, without a report.
  static uint32_t GetLocalIPAddress();

  // Keeps the default port and, without a handle, makes a non-blocking socket. 0; the mapped
  // error when no socket can be made; kResultNetworkFatal when the handle cannot be made
  // non-blocking (it is closed then).
  gResult Create(uint16_t default_port);
  // Stores the eight entries (in this argument order), each with the socket itself as its user
  // word, then Create.
  gResult CreateWithCallbacks(CSocketEntry spare0, CSocketEntry spare1, CSocketEntry accepted, CSocketEntry waiting,
                              CSocketEntry connected, CSocketEntry readable, CSocketEntry writable,
                              CSocketEntry closing, uint16_t default_port);
  void SetEntry(int32_t index, CSocketEntry entry, void* user);
  CSocketEntry GetEntry(int32_t index) const { return entries_[index]; }
  void* GetEntryUser(int32_t index) const { return users_[index]; }

  // Starts connecting to `address` (network byte order) at `port` (the default port for 0): state
  // kStateConnecting and 0, the outcome coming as the connect event of a later Poll; a failure
  // closes the socket and answers the mapped error.
  gResult Connect(uint32_t address, uint16_t port);
  // Resolves the host, then connects (ConnectResolved). The lookup's start answer.
  gResult ConnectByName(const gCString& host, uint16_t port);
  // The lookup's answer: a non-zero address connects (its failure answered), then entry 8; 0 sets
  // kStateFailed and calls entry 9. 0 otherwise.
  virtual gResult ConnectResolved(const gCString& host, uint32_t address, void* user);

  // What happened since the last poll, as entry calls in the order connect, readable, writable,
  // close, waiting. 0 without a handle; otherwise the first non-zero answer of an entry that
  // stops the poll, or the mapped error.
  virtual gResult Poll();
  virtual void SetState(int32_t state) { state_ = state; }
  // The socket Accept makes for a waiting connection; null when out of memory.
  virtual CTCPSocket* NewSocket() { return new CTCPSocket; }

  // Sends `count` bytes from the start of `buffer`; `count` becomes the bytes sent (-1 on failure)
  // and the sent bytes leave the buffer (the rest moves to its start for the next Send). Then
  // entry 10. kResultBadParameter when `count` is negative or exceeds the buffer; kResultNetwork
  // for a send that would block (writable cleared until the next writable event).
  gResult Send(int32_t& count, CMemBlockT<uint8_t>& buffer);
  // Receives at most `count` bytes into the start of `buffer`; `count` becomes the bytes received
  // (0 on failure), and data pending notes that more waits. Then entry 11. kResultBadParameter
  // when `count` is negative or exceeds the buffer.
  gResult Receive(int32_t& count, CMemBlockT<uint8_t>& buffer);
  // Entry 7 (non-zero keeps the handle open and is answered), then closes the handle and cancels
  // the socket's lookups. 0; the mapped error when the close fails (the handle stays).
  gResult Close();
  // Takes a waiting connection into a NewSocket, hands it to entry 2, then gives it this socket's
  // entries 0 to 7 and default port, connected in kStateConnected. kResultOutOfMemory;
  // kResultNetworkFatal without entry 2 (the new socket is deleted); an entry's non-zero answer.
  gResult Accept();
  // The peer's address and port (0 and 0 while not connected).
  gResult UpdatePeerAddress();
  // Makes `handle` (a connected or listening socket) this socket's own, non-blocking; any handle
  // the socket had is closed first. For accepted connections and listening sockets set up by
  // their owner (nothing here binds or listens). 0, or kResultNetworkFatal.
  gResult AdoptHandle(int handle);

  uint32_t GetLocalAddress() const { return local_address_; }
  uint32_t GetRemoteAddress() const { return remote_address_; }
  // Host byte order.
  uint16_t GetRemotePort() const { return remote_port_; }
  uint16_t GetDefaultPort() const { return default_port_; }
  int32_t IsWritable() const { return writable_; }
  int32_t IsConnected() const { return connected_; }
  int32_t IsReadable() const { return readable_; }
  int32_t GetState() const { return state_; }
  int GetHandle() const { return handle_; }
  int32_t GetLastError() const { return last_error_; }
  uint32_t GetBytesSent() const { return bytes_sent_; }
  uint32_t GetBytesReceived() const { return bytes_received_; }
  int32_t IsDataPending() const { return data_pending_; }

 protected:
  // Stores the error (a Windows Sockets number) and answers its fatality.
  gResult Fail(int32_t wsa_error);
  gResult Call(int32_t index, CTCPSocket* socket, int32_t value);
  void SetRemotePort(uint16_t port) { remote_port_ = port; }

 private:
  // Whether anything ends the connection: 0 no, 1 the peer closed, 2 with an error in `error`.
  int32_t ProbeClose(int16_t revents, int32_t& error);
  gResult PollClose(bool event, int32_t error);

  uint32_t local_address_ = 0;
  uint32_t remote_address_ = 0;
  uint16_t remote_port_ = 0;
  int32_t writable_ = 0;
  int32_t connected_ = 0;
  int32_t readable_ = 0;
  int32_t state_ = kStateIdle;
  int handle_ = -1;
  int32_t last_error_ = 0;
  uint16_t default_port_ = 0;
  uint32_t bytes_sent_ = 0;
  uint32_t bytes_received_ = 0;
  int32_t data_pending_ = 0;
  int32_t close_pending_ = 0;
  int32_t close_error_ = 0;
  CSocketEntry entries_[kEntryCount] = {};
  void* users_[kEntryCount] = {};
  // What poll(2) cannot tell by itself: a connect in progress, a writable event owed (after the
  // connect, and after a send that would block), and a listening handle.
  bool connecting_ = false;
  bool write_owed_ = false;
  bool listening_ = false;
};
