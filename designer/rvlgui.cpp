// rvlgui: the widget library. Its parts (preview, dialogs, designer) arrive
// with their own sources in this folder and in preview/gui.
namespace rvlgui {
int Version() { return 1; }
}  // namespace rvlgui
