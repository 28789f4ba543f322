#pragma once
// Graphics classes for scripts: TPen, TBrush, TCanvas, the pictures a script
// draws on (TGraphic, TBitmap, TPngImage, TJPEGImage, TMetafile with
// TMetafileCanvas) and the members of TPicture. Called by the module
// rvlClassRTTI once the registry classes (TFont, TPicture) are added.
class TrvsScript;
void AddGraphicsClasses(TrvsScript& script);
