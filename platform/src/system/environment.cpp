// The per-process environment, seeded from the settings at first use after
// a reset and then kept in memory. The host's environment is never touched.
#include <mutex>
#include <string>
#include <vector>

#include "plat/environment.h"
#include "plat/errors.h"
#include "plat/text.h"
#include "stores/platform_ini.hpp"
#include "test_controls.hpp"
#include "text/unicode.hpp"

namespace {

struct Variable {
  std::u16string name;
  std::u16string value;
};

struct Environment {
  std::mutex lock;
  bool seeded = false;
  std::vector<Variable> variables;
};

Environment &environment() {
  static Environment *instance = new Environment;  // outlives every static destructor
  return *instance;
}

// Rebuilds the whole list from the current settings; callers hold the environment lock, and the
// list then has eight variables.
void seed(Environment &env) {
  const auto s = plat::settings();
  const std::u16string drive = s->system_drive();
  const std::u16string profile = s->profile_folder();
  env.variables = {
      {u"PATH", s->path},
      {u"SystemRoot", s->windows_folder},
      {u"windir", s->windows_folder},
      {u"SystemDrive", drive},
      {u"USERNAME", s->user_name},
      {u"USERPROFILE", profile},
      {u"TEMP", s->temp_folder()},
      {u"TMP", s->temp_folder()},
  };
  // Set only after the list is complete, so later calls skip seeding until reset_environment.
  env.seeded = true;
}

// Case-insensitive linear search returning the first match, so "path" finds "PATH"; names stay
// unique because Set replaces an existing entry instead of adding one.
Variable *find(Environment &env, const char16_t *name) {
  for (Variable &v : env.variables)
    if (lstrcmpiW(v.name.c_str(), name) == 0) return &v;
  return nullptr;
}

// Null, empty, and any name containing '=' are refused.
bool valid_name(LPCWSTR name) {
  if (name == nullptr || *name == 0) return false;
  for (LPCWSTR p = name; *p != 0; ++p)
    if (*p == u'=') return false;
  return true;
}

}  // namespace

namespace plat {

void reset_environment() {
  Environment &env = environment();
  std::lock_guard<std::mutex> guard(env.lock);
  // Local changes are dropped; the next Get or Set reseeds from the settings.
  env.variables.clear();
  env.seeded = false;
}

}  // namespace plat

extern "C" {

PLATAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  // An invalid name reports not found rather than invalid parameter.
  if (!valid_name(lpName)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  Environment &env = environment();
  std::lock_guard<std::mutex> guard(env.lock);
  if (!env.seeded) seed(env);
  const Variable *v = find(env, lpName);
  if (v == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const auto length = static_cast<DWORD>(v->value.size());
  // With no room for the terminator, the needed size including it is returned and nothing is
  // written: a 2-character value with nSize 2 returns 3, and with nSize 3 it copies and returns 2.
  if (lpBuffer == nullptr || nSize <= length) return length + 1;
  for (DWORD i = 0; i < length; ++i) lpBuffer[i] = v->value[i];
  lpBuffer[length] = 0;
  return length;
}

PLATAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!valid_name(lpName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Environment &env = environment();
  std::lock_guard<std::mutex> guard(env.lock);
  if (!env.seeded) seed(env);
  Variable *v = find(env, lpName);
  if (lpValue == nullptr) {
    // A null value deletes; deleting an absent name still returns TRUE.
    if (v != nullptr) env.variables.erase(env.variables.begin() + (v - env.variables.data()));
    return TRUE;
  }
  // Updating keeps the entry's position and the case of its stored name.
  if (v != nullptr)
    v->value = lpValue;
  else
    env.variables.push_back({lpName, lpValue});
  return TRUE;
}

}  // extern "C"
