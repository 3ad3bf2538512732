# Page templates of the page procedure's tests: the save-preset page with
# an empty caption, and two pages whose controls reach past the client
# area or fit it.
language 0x0409
dialog 1032
  size 200 100
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Shell Dlg"
  caption ""
  control EDIT 2452 "" 10 10 100 12 WS_TABSTOP WS_BORDER
  control BUTTON 1 "OK" 90 80 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  control BUTTON 2 "Cancel" 145 80 50 14 WS_TABSTOP
end

dialog 500
  size 200 100
  style WS_POPUP WS_CAPTION
  font 8 "MS Shell Dlg"
  caption "Too wide"
  control EDIT 501 "" 10 10 100 12 WS_BORDER
  control STATIC 502 "Past the edges" 150 70 80 40
end

dialog 510
  size 200 100
  style WS_POPUP WS_CAPTION
  font 8 "MS Shell Dlg"
  caption "Fitting"
  control EDIT 511 "" 10 10 100 12 WS_BORDER
  control STATIC 512 "Inside" 100 60 60 20
end

# The margin dialog as it is meant to look: the header/footer part above
# the point static, the edge, crop-mark and creep controls below it, the
# buttons at the bottom.
dialog 1024
  size 220 170
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Shell Dlg"
  caption "Margins"
  control EDIT 2352 "" 10 10 60 12 WS_BORDER
  control STATIC 2664 "Form" 10 30 60 9
  control BUTTON 2357 "Defaults" 10 45 60 14
  control STATIC 3199 "" 10 64 200 4
  control STATIC 3181 "Edge" 10 72 60 9
  control EDIT 3182 "" 80 72 60 12 WS_BORDER
  control STATIC 3190 "Crop marks" 10 90 60 9
  control STATIC 3198 "Creep" 10 108 60 9
  control EDIT 3209 "" 80 108 60 12 WS_BORDER
  control BUTTON 2505 "Unit" 150 126 60 14
  control BUTTON 1 "OK" 10 148 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  control BUTTON 2 "Cancel" 65 148 50 14 WS_TABSTOP
  control BUTTON 9 "Help" 120 148 50 14 WS_TABSTOP
end
