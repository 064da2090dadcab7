// Selects the C library's local zone for a test and restores it afterwards.
//
// POSIX: any installed zone, through TZ. Windows: the zone is the system's
// and fixed for the process; under wine it is the host zone named by TZ when
// the test program started. The runtime must not read that TZ (it would take
// "Europe/Berlin" for a POSIX-style rule), so it is removed as tabwerk
// removes it, and only that one zone can be selected.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace testsupport {

class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
#ifdef _WIN32
        static const std::string started = [] {
            const char* tz = std::getenv("TZ");
            return std::string(tz != nullptr ? tz : "");
        }();
        _putenv("TZ=");
        _tzset();
        active_ = started == zone;
        if (!active_) why_ = std::string("the system's zone is not ") + zone + " (TZ=" + zone + " for wine)";
#else
        const std::string file = std::string("/usr/share/zoneinfo/") + zone;
        if (std::FILE* f = std::fopen(file.c_str(), "r")) {
            std::fclose(f);
        } else {
            why_ = std::string("zone not installed: ") + zone;
            return;
        }
        const char* tz = std::getenv("TZ");
        had_ = tz != nullptr;
        saved_ = had_ ? tz : "";
        setenv("TZ", zone, 1);
        tzset();
        active_ = true;
#endif
    }
    ~ZoneScope()
    {
#ifndef _WIN32
        if (!active_) return;
        if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
        tzset();
#endif
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

    bool active() const { return active_; }
    const std::string& why() const { return why_; }

private:
    bool active_ = false;
    bool had_ = false;
    std::string saved_;
    std::string why_;
};

}  // namespace testsupport
