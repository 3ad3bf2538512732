# devdata's own resources. Everything of the library is in Japanese
# (0x0411) only, the language melv_add_resources gives.
fileversion 1.0.16.0
productversion 1.0.16.0
versiontext FileDescription "Device data for the status monitor"
versiontext FileVersion "1.0.16.0"
versiontext InternalName "devdata"
versiontext OriginalFilename "devdata.dll"
versiontext ProductVersion "1.0.16.0"
