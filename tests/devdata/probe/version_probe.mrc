# A module with a version record of its own and a small bitmap, read
# through the code devdata reads its own resources with.
fileversion 2.3.4.5
productversion 9.9.9.9
bitmap PROBE "probe_2x2.bmp"
