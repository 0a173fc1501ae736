/*
 * Answers profile reads and writes by loading the whole INI file as text and leaving the parsing
 * and editing to the ini functions. The WIN.INI calls are the private-file calls with a fixed file
 * name, so both follow the same path. Nothing is cached between calls; the only state kept is the
 * write hook, which the layer's reset clears.
 */
#include "win16/kernel/profile.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "win16/kernel/files.h"
#include "win16/kernel/ini.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16 {
namespace {

struct ProfileState {
    std::function<void(const char*, const char*)> hook;
};

ProfileState& state() {
    static ProfileState s;
    return s;
}

ext::ResetHook resetProfiles(ext::ResetOrder::Kernel, [] { state() = ProfileState{}; });

// Any slash, backslash or colon counts as a folder or drive and leaves the name as it is; a bare
// "APP.INI" is put in the Windows directory.
std::string HostFile(const char* file) {
    std::string name = file ? file : "";
    if (name.find_first_of("\\/:") == std::string::npos)
        name = std::string(ext::kWindowsDirectory) + "\\" + name;
    return ext::HostPath(name);
}

// A file that cannot be opened reads as empty text, so reads fall back to their defaults and a
// write starts a new file.
std::string ReadAll(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The 2 in the size test is for the key's own NUL and the list's final one. With size 8 and keys
// "ABC" and "DEFG", the first takes 4 bytes, "DE" fills the next 2, two NULs end the buffer and
// the answer is 6.
int CopyKeys(const std::vector<std::string>& keys, char* buffer, int size) {
    int pos = 0;
    for (const std::string& k : keys) {
        int len = static_cast<int>(k.size());
        if (pos + len + 2 > size) {
            if (size < 2) {
                buffer[0] = 0;
                return 0;
            }
            int fit = size - 2 - pos;
            if (fit > 0) std::memcpy(buffer + pos, k.data(), static_cast<size_t>(fit));
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + pos, k.data(), static_cast<size_t>(len));
        pos += len;
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos;
}

int GetString(const char* section, const char* key, const char* def, char* buffer, int size,
              const char* file) {
    ext::AssertLayerThread();
    if (!buffer || size <= 0) return 0;
    std::string text = ReadAll(HostFile(file));
    // A null section gives an empty string, not the caller's default.
    if (!section) {
        buffer[0] = 0;
        return 0;
    }
    if (!key) return CopyKeys(ext::ini::KeysOf(text, section), buffer, size);
    auto value = ext::ini::FindValue(text, section, key);
    return ext::CopyBounded(value ? *value : std::string_view(def ? def : ""), buffer, size);
}

// Only a missing key gives the default; a value without leading digits gives 0. "-5" becomes
// 0xFFFB, "12abc" gives 12, and "70000" keeps its low 16 bits, 4464. The default is not cut to 16
// bits.
UINT GetInt(const char* section, const char* key, int def, const char* file) {
    if (!section || !key) return static_cast<UINT>(def);
    auto value = ext::ini::FindValue(ReadAll(HostFile(file)), section, key);
    if (!value) return static_cast<UINT>(def);
    const char* p = value->c_str();
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
    return static_cast<UINT>((negative ? 0u - v : v) & 0xFFFF);
}

BOOL WriteString(const char* section, const char* key, const char* value, const char* file) {
    ext::AssertLayerThread();
    if (!section) return TRUE; // flushes a cache we do not have
    std::string host = HostFile(file);
    if (host.empty()) return FALSE;
    std::string text = ReadAll(host);
    std::string edited =
        key ? ext::ini::SetValue(text, section, key, value) : ext::ini::RemoveSection(text, section);
    // An edit that changes nothing, such as removing an absent key, leaves the file untouched but
    // still counts as success and reaches the hook.
    if (edited != text) {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out << edited;
        out.close(); // a full disk shows only when the buffer goes out
        if (out.fail()) return FALSE;
    }
    // The hook gets the file name as the caller gave it, not the host path.
    if (state().hook) state().hook(file, section);
    return TRUE;
}

} // namespace

int GetProfileString(const char* section, const char* key, const char* def, char* buffer, int size) {
    return GetString(section, key, def, buffer, size, ext::kWinIni);
}
int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                            const char* file) {
    return GetString(section, key, def, buffer, size, file);
}
UINT GetProfileInt(const char* section, const char* key, int def) {
    return GetInt(section, key, def, ext::kWinIni);
}
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
    return GetInt(section, key, def, file);
}
BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return WriteString(section, key, value, ext::kWinIni);
}
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    return WriteString(section, key, value, file);
}

} // namespace win16

namespace win16::ext {
void SetProfileWriteHook(std::function<void(const char*, const char*)> hook) {
    state().hook = std::move(hook);
}
} // namespace win16::ext
