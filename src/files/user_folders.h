#pragma once

#include <QString>

namespace zentile::files {

// The user's home folder from $HOME; empty when HOME is unset, empty or relative, so that
// nothing is ever written under "/" for want of a home.
QString homeFolder();

// The XDG base folders: the variable when it is an absolute path, otherwise the default
// under the home folder ($HOME/.config, $HOME/.local/share); empty when there is neither.
QString configHome();
QString dataHome();

} // namespace zentile::files
