# The page of the toolbar UI component.
dialog TOOLBAR_PAGE
  size 200 110
  style WS_CHILD DS_CONTROL
  font 8 "MS Shell Dlg"
  caption "Toolbar"
  control STATIC 65535 "Status toolbar for" 8 8 180 9
  control STATIC 101 "" 8 20 180 9 SS_NOPREFIX
  control BUTTON 102 "&Show the toolbar when printing" 8 40 180 10 BS_AUTOCHECKBOX WS_TABSTOP
  control STATIC 103 "" 8 60 180 30 SS_NOPREFIX
end
