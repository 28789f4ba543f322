// The certificate tool's logic without widgets: the name-table controller.
namespace lumeno {
int CoreVersion() { return 1; }
}  // namespace lumeno
