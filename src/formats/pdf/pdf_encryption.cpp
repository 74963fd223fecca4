/*
 * Turns the Encrypt dictionary and a password into a file key, then uses that key to decrypt
 * strings and streams. The constructor checks versions, key lengths and entry sizes, and the later
 * code indexes into those entries without checking again. Authenticate tries the password as user,
 * then as owner, and stores the key only on a match. Until then Decrypt leaves data as it is;
 * afterwards it mixes the object's numbers into the key for RC4 and AES-128, while AES-256 uses
 * the file key directly.
 */
#include "formats/pdf/pdf_encryption.h"

#include <algorithm>
#include <cstring>

#include "foundation/checksums.h"
#include "office/crypto_routines.h"
#include "office/office_exceptions.h"

namespace qv {

namespace {

// Completes short passwords and is also the known plaintext behind the user entry that
// CheckUserRC4 recomputes.
const uint8_t PasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                     0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                     0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

[[noreturn]] void Unsupported() { throw EHtOfficeFileEncrypted("Unsupported PDF encryption"); }

// The bytes of a string entry as the file holds them: the Encrypt dictionary is never encrypted.
TBytes RawEntry(const TPDFDictionary& D, StringView Key) {
  // A missing entry or one of another type comes back empty, and the constructor's size checks
  // then reject it where the revision needs it.
  TPDFObject* V = D.GetValue(Key);
  if (auto* S = dynamic_cast<TPDFStringObject*>(V)) return S->RawBytes();
  if (auto* H = dynamic_cast<TPDFHexString*>(V)) return H->RawBytes();
  return TBytes();
}

// The first 32 bytes of the password, completed with the padding string.
TBytes PadPassword(const TBytes& Password) {
  // A 5-byte password takes 27 padding bytes, the empty one takes all 32, and one of 32 bytes or
  // more takes none.
  TBytes P(Password.begin(), Password.begin() + std::min<size_t>(Password.size(), 32));
  P.insert(P.end(), PasswordPadding, PasswordPadding + (32 - P.size()));
  return P;
}

// RC4 is its own inverse, so the password checks use this both to encrypt and to decrypt.
void RC4(const TBytes& Key, TBytes& Data) {
  if (Key.empty() || Data.empty()) return;
  TRC4Key K;
  RC4Init(K, Key.data(), int32_t(Key.size()));
  RC4CryptBytes(K, Data);
}

// The 20 RC4 passes of revisions 3 and 4, each with the key XORed with the pass number; the
// passes run from 0 to 19, or from 19 down to 0.
void RC4Passes(const TBytes& Key, TBytes& Data, bool Down) {
  // K is rebuilt from Key in each pass, so the XORs do not accumulate and pass 0 uses Key itself.
  TBytes K(Key.size());
  for (int32_t n = 0; n < 20; ++n) {
    const int32_t i = Down ? 19 - n : n;
    for (size_t j = 0; j < Key.size(); ++j) K[j] = uint8_t(Key[j] ^ i);
    RC4(K, Data);
  }
}

bool SameBytes(const TBytes& A, const TBytes& B, size_t N) {
  return A.size() >= N && B.size() >= N && std::memcmp(A.data(), B.data(), N) == 0;
}

// The crypt method of the named crypt filter of a V 4 or V 5 dictionary.
TPDFCryptMethod FilterMethod(TPDFDictionary& Encrypt, const String& Name, int32_t* FilterLength) {
  // An empty name counts as Identity, which leaves that kind of data undecrypted.
  if (Name.empty() || Name == u"Identity") return pcmNone;
  auto* CF = dynamic_cast<TPDFDictionary*>(Encrypt.GetValue(u"CF"));
  auto* F = CF ? dynamic_cast<TPDFDictionary*>(CF->GetValue(Name)) : nullptr;
  if (!F) Unsupported();
  if (FilterLength && F->HasKey(u"Length")) *FilterLength = F->GetInteger(u"Length", 0);
  const String M = F->GetString(u"CFM");
  if (M == u"V2") return pcmRC4;
  if (M == u"AESV2") return pcmAESV2;
  if (M == u"AESV3") return pcmAESV3;
  if (M == u"None") return pcmNone;
  Unsupported();
}

}  // namespace

TPDFEncryption::TPDFEncryption(TPDFDictionary& Encrypt, const TBytes& AFileID)
    : FileID(AFileID.begin(), AFileID.begin() + std::min<size_t>(AFileID.size(), 16)) {
  if (Encrypt.GetString(u"Filter") != u"Standard") Unsupported();
  V = Encrypt.GetInteger(u"V", 0);
  R = Encrypt.GetInteger(u"R", 0);
  TPDFObject* PV = Encrypt.GetValue(u"P");
  const double P = PV ? PV->GetAsNumber() : 0;
  // Writers store P as a signed or an unsigned 32-bit number; -4 and 4294967292 give the same low
  // 32 bits, which are what the key uses. The range test comes before the cast because converting
  // an out-of-range double is undefined; NaN fails it too and gives 0.
  Permissions = P >= -4294967296.0 && P <= 4294967295.0 ? int64_t(P) : 0;
  EncryptMetadata = Encrypt.GetString(u"EncryptMetadata") != u"false";
  OwnerHash = RawEntry(Encrypt, u"O");
  UserHash = RawEntry(Encrypt, u"U");
  OwnerKey = RawEntry(Encrypt, u"OE");
  UserKey = RawEntry(Encrypt, u"UE");
  const bool HasLength = Encrypt.HasKey(u"Length");
  KeyLength = Encrypt.GetInteger(u"Length", 40);
  switch (V) {
    case 1:
      KeyLength = 40;
      StringMethod = StreamMethod = pcmRC4;
      break;
    case 2:
      StringMethod = StreamMethod = pcmRC4;
      break;
    case 4:
    case 5: {
      int32_t FilterLength = -1;
      StreamMethod = FilterMethod(Encrypt, Encrypt.GetString(u"StmF"), &FilterLength);
      StringMethod = FilterMethod(Encrypt, Encrypt.GetString(u"StrF"), &FilterLength);
      const bool AES256 = StreamMethod == pcmAESV3 || StringMethod == pcmAESV3;
      const bool RC4orAES128 = StreamMethod == pcmRC4 || StreamMethod == pcmAESV2 || StringMethod == pcmRC4 ||
                               StringMethod == pcmAESV2;
      // Strings and streams share one file key, so 256-bit AES cannot be mixed with the
      // shorter-key methods.
      if (V == 5 ? RC4orAES128 : AES256) Unsupported();
      // For RC4 under V 4 without a Length in the dictionary, a filter length of 16 gives 128
      // bits, 128 stays 128, and a missing one (-1) gives 128.
      if (V == 5)
        KeyLength = 256;
      else if (StreamMethod == pcmAESV2 || StringMethod == pcmAESV2)
        KeyLength = 128;
      else if (!HasLength)
        // A crypt filter gives its length in bytes (some writers in bits).
        KeyLength = FilterLength <= 0 ? 128 : FilterLength <= 16 ? FilterLength * 8 : FilterLength;
      break;
    }
    default:
      Unsupported();
  }
  // CheckAES256 reads 48 bytes of O and U (a 32-byte hash and two 8-byte salts) and 32 bytes of OE
  // and UE.
  if (V == 5) {
    if ((R != 5 && R != 6) || OwnerHash.size() < 48 || UserHash.size() < 48 || OwnerKey.size() < 32 ||
        UserKey.size() < 32)
      Unsupported();
  } else {
    // The key is cut from a 16-byte MD5 digest, hence whole bytes and at most 128 bits.
    if (R < 2 || R > 4 || KeyLength < 40 || KeyLength > 128 || KeyLength % 8 != 0 || OwnerHash.size() < 32 ||
        UserHash.size() < 32)
      Unsupported();
    if (R == 2) KeyLength = 40;
  }
}

// ---- passwords and the file key ----

TBytes TPDFEncryption::ComputeRC4Key(const TBytes& PaddedPassword) const {
  const size_t n = size_t(KeyLength / 8);
  TBytes Buf = PaddedPassword;
  Buf.insert(Buf.end(), OwnerHash.begin(), OwnerHash.begin() + 32);
  const uint32_t P = uint32_t(Permissions);
  // Low byte first: permissions of -4 add FC FF FF FF.
  for (int32_t i = 0; i < 4; ++i) Buf.push_back(uint8_t(P >> (8 * i)));
  Buf.insert(Buf.end(), FileID.begin(), FileID.end());
  if (R >= 4 && !EncryptMetadata) Buf.insert(Buf.end(), 4, 0xFF);
  TBytes K = MD5Digest(Buf);
  // Only the first n bytes go into each further digest, unlike the owner key in CheckOwnerRC4,
  // which rehashes the whole digest.
  if (R >= 3)
    for (int32_t i = 0; i < 50; ++i) K = MD5Digest(TBytes(K.begin(), K.begin() + n));
  K.resize(n);
  return K;
}

bool TPDFEncryption::CheckUserRC4(const TBytes& Password, TBytes& FileKey) const {
  const TBytes K = ComputeRC4Key(PadPassword(Password));
  if (R == 2) {
    TBytes U(PasswordPadding, PasswordPadding + 32);
    RC4(K, U);
    if (!SameBytes(U, UserHash, 32)) return false;
  } else {
    // From revision 3 on, only the first 16 bytes of U are compared, because the value computed
    // here is an MD5 digest.
    TBytes Buf(PasswordPadding, PasswordPadding + 32);
    Buf.insert(Buf.end(), FileID.begin(), FileID.end());
    TBytes U = MD5Digest(Buf);
    RC4Passes(K, U, false);
    if (!SameBytes(U, UserHash, 16)) return false;
  }
  FileKey = K;
  return true;
}

// The owner password does not give the file key itself: it decrypts O into the padded user
// password, which then goes through the user check. A wrong owner password yields bytes that fail
// there.
bool TPDFEncryption::CheckOwnerRC4(const TBytes& Password, TBytes& FileKey) const {
  const size_t n = size_t(KeyLength / 8);
  TBytes K = MD5Digest(PadPassword(Password));
  if (R >= 3)
    for (int32_t i = 0; i < 50; ++i) K = MD5Digest(K);
  K.resize(n);
  TBytes User(OwnerHash.begin(), OwnerHash.begin() + 32);
  if (R == 2)
    RC4(K, User);
  else
    RC4Passes(K, User, true);
  return CheckUserRC4(User, FileKey);
}

TBytes TPDFEncryption::PasswordHash(int32_t Revision, const TBytes& Password, const uint8_t* Salt,
                                    const TBytes& UserData) {
  TBytes Input = Password;
  Input.insert(Input.end(), Salt, Salt + 8);
  Input.insert(Input.end(), UserData.begin(), UserData.end());
  TBytes K = HashDigest(haSHA256, Input);
  if (Revision < 6) return K;
  TBytes Round;
  TBytes E;
  // At least 64 rounds run, and the test on i < 64 keeps E.back() from being read while E is still
  // empty. After 64 rounds a last byte of 32 or less stops the loop and 33 continues it; since a
  // byte is at most 255, it ends by round 287.
  for (int32_t i = 0; i < 64 || int32_t(E.back()) > i - 32; ++i) {
    Round.clear();
    Round.insert(Round.end(), Password.begin(), Password.end());
    Round.insert(Round.end(), K.begin(), K.end());
    Round.insert(Round.end(), UserData.begin(), UserData.end());
    TBytes K1;
    K1.reserve(Round.size() * 64);
    // Repeating the block 64 times makes the length a multiple of 16, so AES needs no padding.
    for (int32_t j = 0; j < 64; ++j) K1.insert(K1.end(), Round.begin(), Round.end());
    E = AESEncrypt(TBytes(K.begin(), K.begin() + 16), TBytes(K.begin() + 16, K.begin() + 32), K1);
    // 256 leaves remainder 1 when divided by 3, so the byte sum has the same remainder as the 16
    // bytes read as one big number.
    int32_t Sum = 0;
    for (int32_t j = 0; j < 16; ++j) Sum += E[size_t(j)];
    static const THtHashAlgorithm Next[3] = {haSHA256, haSHA384, haSHA512};
    K = HashDigest(Next[Sum % 3], E);
  }
  // The last round may have ended with a 48 or 64-byte digest.
  K.resize(32);
  return K;
}

bool TPDFEncryption::CheckAES256(const TBytes& Password, bool Owner, TBytes& FileKey) const {
  const TBytes& Hash = Owner ? OwnerHash : UserHash;
  const TBytes UserData = Owner ? TBytes(UserHash.begin(), UserHash.begin() + 48) : TBytes();
  // Bytes 32 to 39 of the entry salt the password check, bytes 40 to 47 the key that unwraps OE or
  // UE. The owner hashes also cover the 48 bytes of U.
  const TBytes H = PasswordHash(R, Password, Hash.data() + 32, UserData);
  if (!SameBytes(H, Hash, 32)) return false;
  const TBytes KeyHash = PasswordHash(R, Password, Hash.data() + 40, UserData);
  const TBytes& Encrypted = Owner ? OwnerKey : UserKey;
  // Padding must stay: a file key that happens to end in 01 would otherwise lose a byte.
  FileKey = AESDecrypt(KeyHash, TBytes(Encrypted.begin(), Encrypted.begin() + 32), false, false);
  return FileKey.size() == 32;
}

bool TPDFEncryption::Authenticate(const String& Password) {
  TBytes FileKey;
  bool Ok;
  if (V == 5) {
    // Revisions 5 and 6 take the password as UTF-8, at most 127 bytes.
    const RawByteString U8 = rtl::UTF16ToUTF8(Password);
    const TBytes PW(U8.begin(), U8.begin() + std::min<size_t>(U8.size(), 127));
    Ok = CheckAES256(PW, false, FileKey) || CheckAES256(PW, true, FileKey);
  } else {
    // The older revisions take one byte per character.
    TBytes PW;
    for (char16_t c : Password) PW.push_back(uint8_t(c));
    Ok = CheckUserRC4(PW, FileKey) || CheckOwnerRC4(PW, FileKey);
  }
  if (!Ok) return false;
  // Set only after a match, so a failed attempt leaves an earlier key in place.
  Key = std::move(FileKey);
  FAuthenticated = true;
  return true;
}

// ---- decryption ----

TBytes TPDFEncryption::AESDecrypt(const TBytes& Key, const TBytes& Data, bool HasIV, bool RemovePadding) {
  const size_t Start = HasIV ? 16 : 0;
  if (Data.size() < Start) return TBytes();
  // Rounds down to whole blocks: 16 bytes of vector and 35 of data give 32 bytes out.
  const size_t Len = (Data.size() - Start) & ~size_t(15);
  TBytes Out(Len);
  if (Len > 0) {
    TAESCipher Cipher(Key, amCBC, false);
    Cipher.Process(HasIV ? Data.data() : nullptr, HasIV ? 16 : 0, Data.data() + Start, Out.data(), Len);
  }
  if (RemovePadding && !Out.empty()) {
    const uint8_t Pad = Out.back();
    // Padding that is not well formed is left in the result rather than treated as an error.
    if (Pad >= 1 && Pad <= 16 && Pad <= Out.size() &&
        std::all_of(Out.end() - Pad, Out.end(), [Pad](uint8_t b) { return b == Pad; }))
      Out.resize(Out.size() - Pad);
  }
  return Out;
}

TBytes TPDFEncryption::AESEncrypt(const TBytes& Key, const TBytes& IV, const TBytes& Data) {
  return AESEncryptCBC(IV, Data, Key);
}

void TPDFEncryption::Decrypt(TPDFCryptMethod Method, TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) const {
  if (Method == pcmNone || !FAuthenticated) return;
  if (Method == pcmAESV3) {
    Bytes = AESDecrypt(Key, Bytes, true, true);
    return;
  }
  // The low three bytes of the object number and two of the generation give each object its own
  // key.
  TBytes Input = Key;
  Input.push_back(uint8_t(ObjectNumber));
  Input.push_back(uint8_t(ObjectNumber >> 8));
  Input.push_back(uint8_t(ObjectNumber >> 16));
  Input.push_back(uint8_t(Generation));
  Input.push_back(uint8_t(Generation >> 8));
  if (Method == pcmAESV2) Input.insert(Input.end(), {'s', 'A', 'l', 'T'});
  TBytes ObjectKey = MD5Digest(Input);
  if (Method == pcmRC4) {
    // A 40-bit file key gives a 10-byte object key; from 11 bytes on, the result stays at the
    // digest's 16.
    ObjectKey.resize(std::min<size_t>(Key.size() + 5, 16));
    RC4(ObjectKey, Bytes);
  } else {
    // AES-128 takes the whole 16-byte digest whatever the file key's length.
    Bytes = AESDecrypt(ObjectKey, Bytes, true, true);
  }
}

void TPDFEncryption::DecryptString(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) const {
  Decrypt(StringMethod, Bytes, ObjectNumber, Generation);
}

void TPDFEncryption::DecryptStream(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) const {
  Decrypt(StreamMethod, Bytes, ObjectNumber, Generation);
}

String TPDFEncryption::MethodName() const {
  if (V == 5) return u"AES-256";
  if (StreamMethod == pcmAESV2 || StringMethod == pcmAESV2) return u"AES-128";
  return u"RC4-" + rtl::UTF8ToUTF16(std::to_string(KeyLength));
}

}  // namespace qv
