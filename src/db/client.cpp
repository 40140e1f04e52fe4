#include "db/client.h"

#include <firebird/Interface.h>
#include <ibase.h>

namespace db {

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IProvider* provider()
{
    // Kept for the whole run; the library itself cleans up at exit.
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

namespace {

int refuseShutdownOnSignal(const int reason, const int, void*)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

}  // namespace

void keepConnectionsOnSignals()
{
    static const bool registered = [] {
        master();  // the library is set up
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, refuseShutdownOnSignal, fb_shut_confirmation, nullptr);
        return status[1] == 0;
    }();
    (void)registered;
}

}  // namespace db

// The client library and the embedded engine keep caches (character set
// converters, plugin state) until the process ends; under the leak checker
// of the test build these are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\nleak:libEngine12.so\nleak:libfbintl.so\n";
}
