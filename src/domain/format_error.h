#pragma once

#include <stdexcept>
#include <string>

namespace zentile::domain {

// Raised for every malformed layer document, widget or action: a required key that is
// absent or null, a value of the wrong type, text that is no JSON at all. The message
// names the culprit, e.g. `key 3: "label" must be a string`.
// An unknown action type is no format error: it is a std::invalid_argument.
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace zentile::domain
