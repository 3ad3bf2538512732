// The stand-in spooler's store: one hive file per printer and per driver,
// the record fields they hold, and what a printer handle stands for.
//
// A printer's hive keeps its record as values of the root key (the tables
// below name them) and its printer data as the keys under the root
// ("PrinterDriverData", "DsSpooler", ...). A driver's hive keeps its record
// at the root.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plat/spooler.h"
#include "spooler_pack.hpp"
#include "stores/store_file.hpp"

namespace plat::spool {

inline constexpr std::u16string_view kEnvironment = u"Windows x64";
inline constexpr DWORD kDriverVersion = 3;
inline constexpr std::u16string_view kDataKey = u"PrinterDriverData";
inline constexpr std::u16string_view kDsKey = u"DsSpooler";

// Record values of a printer.
inline constexpr std::u16string_view kId = u"Id";  // tells a re-added printer from the old one
inline constexpr std::u16string_view kDevMode = u"DevMode";

// A member of a record (a text pointer or a number): the value name that
// keeps it and where it sits in the record.
struct RecordField {
  std::u16string_view value;
  size_t offset;
};

inline constexpr RecordField kPrinterTexts[] = {
    {u"ServerName", offsetof(PRINTER_INFO_2W, pServerName)},
    {u"Name", offsetof(PRINTER_INFO_2W, pPrinterName)},
    {u"ShareName", offsetof(PRINTER_INFO_2W, pShareName)},
    {u"PortName", offsetof(PRINTER_INFO_2W, pPortName)},
    {u"DriverName", offsetof(PRINTER_INFO_2W, pDriverName)},
    {u"Comment", offsetof(PRINTER_INFO_2W, pComment)},
    {u"Location", offsetof(PRINTER_INFO_2W, pLocation)},
    {u"SepFile", offsetof(PRINTER_INFO_2W, pSepFile)},
    {u"PrintProcessor", offsetof(PRINTER_INFO_2W, pPrintProcessor)},
    {u"Datatype", offsetof(PRINTER_INFO_2W, pDatatype)},
    {u"Parameters", offsetof(PRINTER_INFO_2W, pParameters)},
};
inline constexpr RecordField kPrinterNumbers[] = {
    {u"Attributes", offsetof(PRINTER_INFO_2W, Attributes)},
    {u"Priority", offsetof(PRINTER_INFO_2W, Priority)},
    {u"DefaultPriority", offsetof(PRINTER_INFO_2W, DefaultPriority)},
    {u"StartTime", offsetof(PRINTER_INFO_2W, StartTime)},
    {u"UntilTime", offsetof(PRINTER_INFO_2W, UntilTime)},
};
inline constexpr std::u16string_view kPrinterName = kPrinterTexts[1].value;
inline constexpr std::u16string_view kServerName = kPrinterTexts[0].value;
inline constexpr std::u16string_view kPortName = kPrinterTexts[3].value;
inline constexpr std::u16string_view kDriverNameField = kPrinterTexts[4].value;
inline constexpr std::u16string_view kAttributes = kPrinterNumbers[0].value;

// The texts of DRIVER_INFO_3W (the first four are DRIVER_INFO_2W's too).
inline constexpr RecordField kDriverTexts[] = {
    {u"Name", offsetof(DRIVER_INFO_3W, pName)},
    {u"Environment", offsetof(DRIVER_INFO_3W, pEnvironment)},
    {u"DriverPath", offsetof(DRIVER_INFO_3W, pDriverPath)},
    {u"DataFile", offsetof(DRIVER_INFO_3W, pDataFile)},
    {u"ConfigFile", offsetof(DRIVER_INFO_3W, pConfigFile)},
    {u"HelpFile", offsetof(DRIVER_INFO_3W, pHelpFile)},
    {u"MonitorName", offsetof(DRIVER_INFO_3W, pMonitorName)},
    {u"DefaultDataType", offsetof(DRIVER_INFO_3W, pDefaultDataType)},
};
inline constexpr size_t kDriverInfo2Texts = 5;
inline constexpr std::u16string_view kDependentFiles = u"DependentFiles";  // REG_MULTI_SZ
inline constexpr std::u16string_view kVersion = u"Version";

// The identity is an administrator for the spooler (or melvspool acts as one).
bool is_administrator();
void act_as_administrator(bool on);

std::string printer_file(std::u16string_view name);
std::string driver_file(std::u16string_view name);
// "<system folder>\spool\drivers\x64".
std::u16string driver_folder();

// Record values: REG_SZ text without its terminator (present false when the
// value is missing or not text), a REG_DWORD number (0 when missing).
std::u16string text_of(const store::Key &key, std::u16string_view name, bool &present);
DWORD number_of(const store::Key &key, std::u16string_view name);
// The printer's default device mode when the sizes it states (dmSize +
// dmDriverExtra) fit its stored bytes; null when it has none or a damaged
// or foreign store holds one that does not fit (no caller reads past it).
// Named fault "spooler.GetPrinter.rawdevmode" hands out any stored one, as
// a foreign spooler might, so tests reach the readers' own checks.
const store::Value *stored_devmode(const store::Key &root);
std::string sz_bytes(std::u16string_view text);
std::string dword_bytes(DWORD value);

// The names a printer may have: 1 to MAX_PRINTER_NAME characters without
// ',', '\' or control characters; a server is "\\" and such a name.
bool valid_printer_name(std::u16string_view name);
bool valid_server_name(std::u16string_view server);
// A local printer's name: a plain one, or "\\CSR|" (any case) before a
// plain or a connection's name.
bool valid_local_printer_name(std::u16string_view name);

// What a printer handle stands for.
struct PrinterHandle {
  std::string host;     // the printer's file (empty for the server)
  std::u16string id;    // the printer it was opened on
  DWORD rights = 0;
  bool server = false;  // OpenPrinterW(NULL): the print server
  std::string devmode;  // the device mode of its defaults, for its jobs
  std::u16string datatype;
};

// A copy of a handle's object; false with ERROR_INVALID_HANDLE.
bool handle_of(HANDLE printer, PrinterHandle &out);
// The handle's printer: false with ERROR_INVALID_HANDLE, ERROR_PRINTER_DELETED
// or the store's error.
bool printer_of(HANDLE printer, PrinterHandle &handle, store::HivePtr &hive, DWORD &error);
// A new handle on a printer; null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE new_handle(PrinterHandle handle);
// Can set and delete printer data, and change the printer.
bool can_administer(const PrinterHandle &handle);

// Ends the open job of a printer handle's object, if any (its handle is
// closing): the job is finished as EndDocPrinter finishes it.
void end_job_of(const PrinterHandle *handle);

// The port folder of a printer (plat/spooler.h): its port name when that
// is a platform folder path, else the spooler's own folder for it.
std::u16string port_folder(const store::Key &printer_root);

// GetPrinterW level 7: the printer's directory-service state.
void fill_publishing(Packer &p, const store::Key &printer_root);

// Levels 9: the calling user's own device mode of a printer (present false
// when there is none), and setting or (NULL) removing it; the registry's
// error or ERROR_INVALID_PARAMETER for a device mode of no valid size.
DWORD user_devmode(const store::Key &printer_root, std::string &devmode, bool &present);
DWORD set_user_devmode(const store::Key &printer_root, const DEVMODEW *devmode);
// Level 8: replaces (NULL: removes) the printer's own default device mode in
// its record → ERROR_SUCCESS, ERROR_ACCESS_DENIED without an administering
// right, ERROR_INVALID_PARAMETER for a device mode of no valid size, or the
// store's error.
DWORD set_printer_devmode(const PrinterHandle &handle, const DEVMODEW *devmode);

// Every printer's hive, in order of the file names (the folded names). A
// damaged record is set aside and left out (see load_printer), so one
// printer's damage never hides the others.
bool list_printers(std::vector<store::HivePtr> &out, DWORD &error);

// Sets a damaged record of the spooler aside beside the others, never
// deleting it, and names it once on the error stream ("melvplat: the
// spooler's record of printer "X" is damaged (line 3); set aside as
// FILE"): with `named`, by the name its lines still give (or its file),
// where a hive that reads but names nothing is damaged too; else by `kind`
// alone ("job numbers"). False when it stays in the name's place.
bool set_aside_record(const std::string &host, std::string_view kind, bool named = true);

// A printer's hive from its file, as load_hive reads it. A record that does
// not read (cut, changed outside the layer, or no record at all: its check
// fails, or it names no printer, as an empty file) is set aside beside the
// others, never deleted, and named once on the error stream ("melvplat:
// the spooler's record of printer "X" is damaged ...; set aside as FILE");
// then false with ERROR_BADDB. One that cannot be set aside (a folder that
// cannot be moved, every name for it taken) stays in the name's place:
// false with ERROR_CANTREAD.
bool load_printer(const std::string &host, store::HivePtr &hive, bool &exists, DWORD &error);
// A driver's hive by its name, its record checked and set aside as a
// printer's ("... of driver "X" ...").
bool load_driver(std::u16string_view name, store::HivePtr &hive, bool &exists, DWORD &error);

// What a record's file that is not there means: ERROR_BADDB when a damaged
// record of that name was set aside, else `otherwise` (no such printer or
// driver, or it was deleted).
DWORD missing_record_error(const std::string &host, DWORD otherwise);

// Whether a hive read for an edit (`exists` as modify_hive says) is still the
// printer a handle was opened on; else false with ERROR_PRINTER_DELETED, or
// ERROR_BADDB for a damaged record set aside.
bool is_handles_printer(const store::Hive &hive, bool exists, const PrinterHandle &handle, DWORD &error);

}  // namespace plat::spool
