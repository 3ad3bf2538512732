// The job-control registry values of client-side-rendering printers.
// UNFINISHED: bodies answer failure until the clean-up lands.
#include "ui64/setup/csr_cleanup.hpp"

const char16_t *const kUserJobCodeKeyNames[kUserJobCodeKeys] = {
    u"JCBillingCode", u"JCDocBoxPassword", u"JCInfo1", u"JCJobID",
    u"JCOwnerID",     u"JCPrintPassword",  u"JCUserID", u"JCUserName"};
const char16_t *const kMachineJobCodeKeyNames[kMachineJobCodeKeys] = {u"JCDriverLanguage", u"JCDriverPDL",
                                                                      u"JCDriverVersion"};

int UisDeleteCsrRegistryValues(const char16_t *, HKEY) { return 0; }
int UisDeleteRegistryValue(const char16_t *, HKEY, const char16_t *) { return 0; }
void UisDeleteCsrUserJobCodeValues() {}
void UisDeleteCsrMachineJobCodeValues() {}
void UisDeleteUserJobCodeValues(const char16_t *) {}
void UisDeleteMachineJobCodeValues(const char16_t *) {}
