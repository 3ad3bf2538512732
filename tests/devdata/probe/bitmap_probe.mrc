# A module with a bitmap and no version record.
bitmap PROBE "probe_2x2.bmp"
