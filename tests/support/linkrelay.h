#pragma once

#include "app/db.h"

#include <QString>

#include <memory>

// A relay between the program's links and the throwaway server, on a unix socket of its own, standing where a
// network stands between a till and its server: it passes every byte both ways, and ends a link the way a network
// does when the server asks it to. A statement whose server side raises the notice CutNotice dooms its link: the
// answer that ends its transaction (the COMMIT's, or its own outside any) never arrives, whatever the server did with
// it, and the link drops. So a test plays a commit the server made whose answer was lost.
class LinkRelay
{
public:
    static constexpr const char* CutNotice = "tavix: corte da ligacao";

    // Listens beside the throwaway server; throws std::runtime_error when it cannot.
    LinkRelay();
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    // The throwaway server's parameters for `database`, through the relay.
    ConnectionParams params(const QString& database) const;
    // Links it has cut so far.
    int cuts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
