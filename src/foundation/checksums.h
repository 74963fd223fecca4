// Digests and codecs: CRC-32 over the characters of a string, Base64 with and without line
// breaks, MD5 and RC4.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

// The 64 characters of the Base64 alphabet.
inline constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// CRC-32 (reflected polynomial EDB88320, register starting at FFFFFFFF, no final inversion)
// over the low byte of each character up to the terminating NUL. A null P gives FFFFFFFF.
uint32_t PCharCRC32(const Char* P);
// The same over S up to its first NUL character or its end (what PCharCRC32(S.c_str()) gives).
uint32_t PCharCRC32(StringView S);

// Base64 with CR LF after every 76 output characters (the runtime's encoder).
String EncodeBase64(const TBytes& Data);
// Base64 on one line: 4 * ((n + 2) / 3) characters for n bytes.
String EncodeBase64NoBreaks(const TBytes& Data);
// The runtime's decoder; line breaks are ignored.
TBytes DecodeBase64(StringView S);

// The 16-byte MD5 digest.
TBytes MD5Digest(const TBytes& Data);

struct TRC4Key {
  uint8_t State[256];
  int32_t X;
  int32_t Y;
};

// The RC4 key schedule. A KeyLen of 0 or less raises rtl::EDivByZero.
void RC4Init(TRC4Key& Key, const void* KeyData, int32_t KeyLen);
// XORs Len bytes of Buffer with the next key-stream bytes; X and Y carry over between calls.
void RC4Crypt(TRC4Key& Key, void* Buffer, int32_t Len);
void RC4CryptBytes(TRC4Key& Key, TBytes& Data);

}  // namespace qv
