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
