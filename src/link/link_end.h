#pragma once

namespace zentile::link {

// Why a link ended, as far as the studio can tell.
enum class LinkEnd {
    Dropped,          // this studio ended it: Unlink, a new QR code, stop, another phone
    PhoneClosed,      // the phone closed the connection, or it failed under way
    StoppedAnswering, // a request found no reply in time, or the phone stopped reading
    Fault,            // the phone broke the protocol (a bad line, a failed heartbeat)
    NetworkGone,      // the network path to the phone went away
};

} // namespace zentile::link
