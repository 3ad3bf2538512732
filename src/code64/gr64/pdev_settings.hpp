// The settings a physical device is made of: its mode words, page geometry,
// image permission, output filters and the print host's rule, read from its
// settings context once, when the device is enabled.
#pragma once

struct DriverPdev;

// Fills the record from device->settings:
//   - the mode words of the settings items (flags and page count 0;
//     dmPrintQuality 0 is 600 dpi; kdmImagePrint only without
//     pass-through; kdmColorProcess 0 with item 456 set becomes 2 in vector
//     mode; text as bitmaps from item 167 while item 166 is set, else item
//     375; the alternative font mode from item 364 or bit 0x80 of item 348),
//     the page geometry (GrReadPageGeometry) and shrinkImages;
//   - the output filters: the plug-ins of "iMELVFilter" registered for the
//     driver directory (which joins PATH); filterActive when a list comes
//     back, filterForceRaw when an entry asks for the raw stream;
//   - under the 64-bit print host (the process image is "splwow64.exe" of
//     the Windows folder, in any letter case, on a system above 6.1):
//     emfSpool 1 and filterForceRaw 0;
//   - the writer's back pointer to the record.
void GrInitPdevFromSettings(DriverPdev *device);

// Whether the images of the device may be shrunk to their destination by
// the image writer itself (the rule of shrinkImages).
bool GrMayShrinkImages(const DriverPdev *device);

// 1 when this process is the 64-bit print host on a system above 6.1.
int GrIsPrintHostProcess();
