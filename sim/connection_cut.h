// Cutting TCP connections the HTTP server holds.
//
// httplib 0.11 never hands a socket to a handler, and anything a handler does still ends in a
// well-formed response (or at least a status line). To make a client see a real network failure
// we find the server-side socket among the process's descriptors by its two ports and shut it
// down; httplib's own write then fails and it closes the descriptor as usual.
#pragma once

namespace tdx::sim {

// Shuts down the socket whose local port is localPort and whose peer port is remotePort.
// Returns false when no such socket exists.
bool cutConnection(int localPort, int remotePort);

// Shuts down every accepted connection on localPort (not the listening socket).
// Returns how many were cut.
int cutAllConnections(int localPort);

}  // namespace tdx::sim
