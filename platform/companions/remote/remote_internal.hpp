// What the files of the remote-configuration library share.
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

namespace melv::remote {

// The library may work: a terminal server by the settings, and HKLM
// "Software\NORVE\Umbra Printer Driver" "NVBIDI_FLG" = 1.
bool remote_enabled();

// Notes the server NVGetServerType found, for NVPrintConfigConnect.
void remember_server(std::u16string_view server, DWORD type);

// Records "<line> -> <result>" and returns the result.
DWORD finish(const std::string &line, DWORD result);

}  // namespace melv::remote
