// Interface 642 of the job-control library: the conversion of the
// authentication password for the printer (plat/jobcontrol.h).
#include <sodium.h>

#include <cstring>
#include <string>

#include "companion.hpp"
#include "jobcontrol_internal.hpp"
#include "live_set.hpp"
#include "plat/errors.h"
#include "texts.hpp"

namespace melv::jobcontrol {

namespace {

// ConversionSet passes this limit to bounded_ansi for both the user name and the network key.
constexpr size_t kMaxIdentityText = 256;

struct Conversion {
  // mode is fixed at Open. Only ConversionSet sets has_identity, and only in sealed mode.
  DWORD mode = 0;
  bool has_identity = false;
  std::string user_name;
  std::string network_key;

  ~Conversion() {
    // ConversionClose deletes through here, so both secret strings are zeroed before their storage
    // is released.
    sodium_memzero(network_key.data(), network_key.size());
    sodium_memzero(user_name.data(), user_name.size());
  }
};

melv::companion::LiveSet<Conversion> &conversions() {
  static melv::companion::LiveSet<Conversion> live;
  return live;
}

DWORD enter(const char *operation, HANDLE handle, Conversion *&conversion) {
  DWORD error = 0;
  // call_fails is asked before the handle lookup, so when it fails the operation answers with its
  // error even for a bad handle.
  if (melv::companion::call_fails(operation, ERROR_GEN_FAILURE, error)) return error;
  conversion = conversions().find(handle);
  return conversion == nullptr ? static_cast<DWORD>(ERROR_INVALID_HANDLE) : static_cast<DWORD>(ERROR_SUCCESS);
}

std::string hex_text(std::string_view bytes) {
  // Uppercase hex, two digits per byte: the bytes 0x1F 0xA0 give "1FA0", so the output is twice
  // the input length.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char b : bytes) {
    out += kDigits[static_cast<unsigned char>(b) >> 4];
    out += kDigits[static_cast<unsigned char>(b) & 15];
  }
  return out;
}

// Nonce and the input sealed under the network key's hash, the user name
// bound to it.
DWORD sealed_for_printer(const Conversion &c, std::string_view input, std::string &out) {
  if (sodium_init() < 0) return ERROR_GEN_FAILURE;
  unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
  // The AEAD key is the generic hash of the network key, sized to the key length.
  crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char *>(c.network_key.data()),
                     c.network_key.size(), nullptr, 0);
  // The layout is the nonce (24 bytes), then a ciphertext as long as the input, then the tag (16
  // bytes). 10 input bytes give 50.
  out.assign(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + input.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES,
             '\0');
  auto *bytes = reinterpret_cast<unsigned char *>(out.data());
  // A fresh random nonce each call makes the same input seal differently every time.
  randombytes_buf(bytes, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  unsigned long long sealed = 0;
  // The user name is the additional data, so opening the seal needs the same user name as well as
  // the key.
  crypto_aead_xchacha20poly1305_ietf_encrypt(bytes + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &sealed,
                                             reinterpret_cast<const unsigned char *>(input.data()), input.size(),
                                             reinterpret_cast<const unsigned char *>(c.user_name.data()),
                                             c.user_name.size(), nullptr, bytes, key);
  // The derived key is zeroed before return.
  sodium_memzero(key, sizeof key);
  return ERROR_SUCCESS;
}

DWORD WINAPI ConversionOpen(DWORD dwMode, HANDLE *phConversion) {
  const std::string line = "Conversion.Open " + std::to_string(dwMode);
  DWORD error = 0;
  if (melv::companion::call_fails("Conversion.Open", ERROR_GEN_FAILURE, error)) return done(line, error);
  // Only these three modes open. The handle is the Conversion pointer, registered so that enter
  // can find it later.
  if (phConversion == nullptr ||
      (dwMode != JC_CONVERT_ENCODE && dwMode != JC_CONVERT_SEALED && dwMode != JC_CONVERT_PLAIN))
    return done(line, ERROR_INVALID_PARAMETER);
  auto *conversion = new Conversion;
  conversion->mode = dwMode;
  conversions().add(conversion);
  *phConversion = conversion;
  return done(line, ERROR_SUCCESS);
}

DWORD WINAPI ConversionClose(HANDLE hConversion) {
  DWORD error = 0;
  if (melv::companion::call_fails("Conversion.Close", ERROR_GEN_FAILURE, error)) return done("Conversion.Close", error);
  Conversion *conversion = conversions().take(hConversion);
  if (conversion == nullptr) return done("Conversion.Close", ERROR_INVALID_HANDLE);
  delete conversion;
  return done("Conversion.Close", ERROR_SUCCESS);
}

DWORD WINAPI ConversionSet(HANDLE hConversion, DWORD dwRequest, LPCVOID pRecord, DWORD cbRecord) {
  const std::string line = "Conversion.Set " + std::to_string(dwRequest) + " size " + std::to_string(cbRecord);
  Conversion *conversion = nullptr;
  if (const DWORD error = enter("Conversion.Set", hConversion, conversion); error != ERROR_SUCCESS)
    return done(line, error);
  // Only the identity request is known, and the record must be exactly the size of
  // JC_AUTH_IDENTITY.
  if (dwRequest != JC_CONVERT_SET_IDENTITY || pRecord == nullptr || cbRecord != sizeof(JC_AUTH_IDENTITY))
    return done(line, ERROR_INVALID_PARAMETER);
  // This check comes after the argument checks, so a valid call on a plain or encode handle
  // answers ERROR_INVALID_FUNCTION.
  if (conversion->mode != JC_CONVERT_SEALED) return done(line, ERROR_INVALID_FUNCTION);
  JC_AUTH_IDENTITY identity;
  std::memcpy(&identity, pRecord, sizeof identity);
  std::string user, key;
  // An empty network key is refused, while an empty user name is accepted. A later call replaces
  // the earlier identity.
  if (!melv::companion::bounded_ansi(identity.pszUserName, kMaxIdentityText, user) ||
      !melv::companion::bounded_ansi(identity.pszNetworkKey, kMaxIdentityText, key) || key.empty())
    return done(line, ERROR_INVALID_PARAMETER);
  conversion->user_name = user;
  conversion->network_key = key;
  conversion->has_identity = true;
  // The local copy of the key is zeroed; the stored copy is zeroed by the destructor.
  sodium_memzero(key.data(), key.size());
  return done(line, ERROR_SUCCESS);
}

DWORD WINAPI ConversionConvert(HANDLE hConversion, LPCVOID pInput, DWORD cbInput, PVOID pOutput, DWORD cbOutput,
                               LPDWORD pcbOutput) {
  const std::string line = "Conversion.Convert size " + std::to_string(cbOutput);
  Conversion *conversion = nullptr;
  if (const DWORD error = enter("Conversion.Convert", hConversion, conversion); error != ERROR_SUCCESS)
    return done(line, error);
  // *pcbOutput is zeroed only after these checks pass.
  if (pcbOutput == nullptr || (pInput == nullptr && cbInput != 0) || cbInput > JC_MAX_CONVERT ||
      (pOutput == nullptr && cbOutput != 0))
    return done(line, ERROR_INVALID_PARAMETER);
  *pcbOutput = 0;
  const std::string_view input(static_cast<const char *>(pInput), cbInput);
  std::string out;
  switch (conversion->mode) {
    case JC_CONVERT_PLAIN:
      out.assign(input);
      break;
    case JC_CONVERT_ENCODE:
      out = hex_text(input);
      break;
    // Open leaves only sealed mode for this branch, and it needs ConversionSet to have been called
    // first.
    default:
      if (!conversion->has_identity) return done(line, ERROR_NOT_READY);
      if (const DWORD error = sealed_for_printer(*conversion, input, out); error != ERROR_SUCCESS)
        return done(line, error);
      break;
  }
  // This limit applies to the converted output. Encode doubles the length, so an input over half
  // of JC_MAX_CONVERT fails here, and sealing adds 40 bytes.
  if (out.size() > JC_MAX_CONVERT) return done(line, ERROR_INVALID_PARAMETER);
  // answer receives the output buffer, its size and pcbOutput, and its result becomes the call's.
  // out is zeroed whatever that result is.
  const DWORD result = answer(out.data(), static_cast<DWORD>(out.size()), pOutput, cbOutput, pcbOutput);
  sodium_memzero(out.data(), out.size());
  return done(line, result);
}

// Positional, so the order must match the fields of JOBCONTROLCONVERSIONOPS: Open, Close, Convert,
// Set.
const JOBCONTROLCONVERSIONOPS kConversion = {ConversionOpen, ConversionClose, ConversionConvert, ConversionSet};

}  // namespace

// The same constant table is returned on every call.
const JOBCONTROLCONVERSIONOPS &conversion_operations() { return kConversion; }

}  // namespace melv::jobcontrol
