#pragma once

// The reader areas: the reader list and connection, and the discovery, with
// the prompter they ask through and what they ask of the rest of the console.

#include <memory>

struct AreaContext;
class MessageServer;
class ReaderDiscovery;
class ReaderListController;

namespace platform
{
class Prompter;
}

class ReadersArea final
{
public:
    ReadersArea(const AreaContext& context, MessageServer& messageServer);
    ~ReadersArea();
    ReadersArea(const ReadersArea&) = delete;
    ReadersArea& operator=(const ReadersArea&) = delete;

    [[nodiscard]] ReaderListController& list() { return *list_; }
    [[nodiscard]] ReaderDiscovery& discovery() { return *discovery_; }

private:
    class Side; // the console as the two controllers see it
    std::unique_ptr<Side> side_;
    std::unique_ptr<platform::Prompter> prompter_;
    std::unique_ptr<ReaderListController> list_;
    std::unique_ptr<ReaderDiscovery> discovery_;
};
