#pragma once

// What the playlist controller asks of the playlists menu it is attached to.
//
// Thread: message thread only.

namespace Tarvel::JuceTarvelLib
{

class IPlaylistsMenu
{
public:
    virtual ~IPlaylistsMenu() = default;
    // With rebuild, the rows are made again from the controller's playlists; then laid out.
    virtual void Refresh(bool rebuild) = 0;
    // An explicit highlight (-1: none).
    virtual void SetSelectedIndex(int index) = 0;
    virtual void OpenPlaylistsView() = 0;
};

} // namespace Tarvel::JuceTarvelLib
