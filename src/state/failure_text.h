#pragma once

// The words a screen shows for a failed call to the phone. The phone's own error code stays
// in brackets ("The phone could not find that layer (not_found)"); a reply or layer the
// studio cannot read is said in plain words, and the reader's own message goes to the log.

#include <QString>

#include <exception>

namespace zentile::state {

// A delete refused because an editor is open on the layer: the editor's push would bring
// it back, or fail, behind the user's back.
class LayerOpenInEditor : public std::exception
{
public:
    const char *what() const noexcept override { return "the layer is open in an editor"; }
};

QString failureText(std::exception_ptr error);

// The code a failed call to the phone carries: "not_linked" (no phone, or the link went
// while the call waited its turn), "link_closed" (the phone closed the link while the
// call was under way), "timeout", or the phone's own error code ("bad_layer"). Empty
// for a failure that is no link failure, such as a reply the studio cannot read.
QString failureCode(std::exception_ptr error);

} // namespace zentile::state
