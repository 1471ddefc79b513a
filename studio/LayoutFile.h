// LayoutFile: the workbench's splits kept between runs, one "name share" line each in a small
// text file of the user's ("$XDG_CONFIG_HOME/kelvorandum/studio-layout", or under ~/.config).
// A missing file is the studio's own layout; a damaged one is refused with FILE:LINE and the
// reason, and the studio starts with its own layout. Written whole or not at all.
#pragma once

#include <string>

#include "StudioModel.h"

namespace LayoutFile
{
    // Where the layout is kept for this user; empty when there is no home to keep it in.
    std::string DefaultPath();

    // The splits kept at path into splits (which keeps its own values for names not kept);
    // true also when there is no file. False with the reason when the file cannot be used.
    bool Read(const std::string& path, LayoutSplits& splits, std::string& why);
    // The splits into path, making its folder; false with the reason.
    bool Write(const std::string& path, const LayoutSplits& splits, std::string& why);

    bool Same(const LayoutSplits& a, const LayoutSplits& b);
}
