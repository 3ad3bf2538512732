# The resource probe's own resources: strings in Japanese only (the default
# language melv_add_resources gives), and a version record.
string 1 "使用可"
string 16 "0123456789"
string 17 "second"
string 31 "last of block 2"
string 40 "tab\there \"quoted\" \u3000end"
fileversion 1.0.16.0
productversion 2.3.4.5
versiontext FileDescription "Resource probe"
versiontext FileVersion "1.0.16.0"
