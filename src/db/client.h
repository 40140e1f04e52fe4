#pragma once
// Access to the Firebird client library (fbclient OO API).

namespace Firebird {
class IMaster;
class IProvider;
class IUtil;
}  // namespace Firebird

namespace db {

// The master interface of fbclient; valid for the whole run.
Firebird::IMaster* master();
// The dispatcher provider (embedded engine for a plain path, remote for host:path).
// Released at process exit.
Firebird::IProvider* provider();
Firebird::IUtil* util();

// On SIGINT and SIGTERM the client library ends every connection of the
// process (and the process runs on without them). A program that ends
// itself on those signals, disconnecting in its own order, asks the library
// to refuse that; once is enough, later calls do nothing.
void keepConnectionsOnSignals();

}  // namespace db
