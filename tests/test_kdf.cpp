// Published vectors: PBKDF2-HMAC-SHA256 (RFC 7914, Wycheproof) against the key
// derivation, AES-256-GCM (Wycheproof) against sealing and opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include <openssl/evp.h>

#include <random>

#include "detail.hpp"
#include "seed.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes from_hex(std::string_view hex) {
  Bytes out;
  // Reads two hex digits per byte. A final odd digit is dropped, because the loop needs i + 1 <
  // size.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::optional<std::string> read_vector_file(const char* name) {
  // VECTORS_DIR comes from the build as a string literal, which also lets the macro below splice
  // it into its failure message.
  std::ifstream in(fs::path(VECTORS_DIR) / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  // An empty file counts as unreadable, so it fails the test instead of passing with zero vectors
  // checked.
  if (!(ss << in.rdbuf()) || in.bad() || ss.str().empty()) return std::nullopt;
  return ss.str();
}

// The vectors are part of the repository: a missing or unreadable file is a
// broken checkout, never a reason to skip.
#define REQUIRE_VECTORS(var, name)                                                           \
  auto var = read_vector_file(name);                                                         \
  if (!var) FAIL() << "vector file " << name << " missing or unreadable under " VECTORS_DIR; \
  static_assert(true)

Bytes pbkdf2(const Bytes& password, const Bytes& salt, std::uint32_t iterations, std::size_t len) {
  Bytes out(len);
  cipher::detail::pbkdf2_hmac_sha256(password, salt, iterations, out);
  return out;
}

TEST(Pbkdf2, Rfc7914Vectors) {
  REQUIRE_VECTORS(text, "pbkdf2_sha256_rfc7914.txt");
  std::istringstream lines(*text);
  std::map<std::string, std::string> rec;
  int checked = 0;
  // Records are blocks of "name = value" lines separated by blank lines. check runs at each blank
  // line and once more after the loop, for a last record with no blank line after it. It returns
  // early when consecutive blank lines leave nothing collected.
  auto check = [&] {
    if (rec.empty()) return;
    Bytes dk =
        pbkdf2(from_hex(rec["password_hex"]), from_hex(rec["salt_hex"]),
               static_cast<std::uint32_t>(std::stoul(rec["iterations"])), std::stoul(rec["dklen"]));
    EXPECT_EQ(dk, from_hex(rec["dk_hex"])) << rec["password"];
    ++checked;
    rec.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    // Lines starting with '#' are skipped, even in the middle of a record.
    if (line.starts_with('#')) continue;
    if (line.empty()) {
      check();
      continue;
    }
    auto eq = line.find(" = ");
    if (eq != std::string::npos) rec[line.substr(0, eq)] = line.substr(eq + 3);
  }
  check();
  // The count fails the test if parsing silently checked nothing.
  EXPECT_EQ(checked, 2);
}

TEST(Pbkdf2, WycheproofVectors) {
  REQUIRE_VECTORS(text, "pbkdf2_hmacsha256_test.json");
  auto doc = nlohmann::json::parse(*text);
  int checked = 0;
  for (const auto& group : doc["testGroups"]) {
    for (const auto& t : group["tests"]) {
      // The 80000-iteration case costs as much as a real derivation; keep it.
      Bytes dk =
          pbkdf2(from_hex(t["password"].get<std::string>()), from_hex(t["salt"].get<std::string>()),
                 t["iterationCount"].get<std::uint32_t>(), t["dkLen"].get<std::size_t>());
      EXPECT_EQ(dk, from_hex(t["dk"].get<std::string>())) << "tcId " << t["tcId"];
      ++checked;
    }
  }
  // The same guard applies here: 60 cases across all groups.
  EXPECT_EQ(checked, 60);
}

TEST(Pbkdf2, DeriveKeyUsesTheFixedSaltAndCount) {
  cipher::detail::DerivedKey key;
  cipher::detail::derive_key("correct horse", key);
  Bytes expected = pbkdf2(Bytes{'c', 'o', 'r', 'r', 'e', 'c', 't', ' ', 'h', 'o', 'r', 's', 'e'},
                          Bytes(cipher::KDF_SALT.begin(), cipher::KDF_SALT.end()), 100000, 32);
  EXPECT_EQ(Bytes(key.bytes.begin(), key.bytes.end()), expected);
}

Bytes openssl_pbkdf2(const Bytes& password, const Bytes& salt, std::uint32_t iterations,
                     std::size_t len) {
  Bytes out(len);
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                    static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    static_cast<int>(iterations), EVP_sha256(), static_cast<int>(len), out.data());
  return out;
}

// The gate in front of the SHA extensions: the published answers hold on
// every path that works, and the SHA path is taken exactly where the
// processor has it.
TEST(Pbkdf2, KnownAnswerGate) {
  using cipher::detail::sha256::Impl;
  namespace d = cipher::detail;
  EXPECT_TRUE(d::passes_known_answers(Impl::Portable));
  EXPECT_EQ(d::resolve(Impl::Portable), Impl::Portable);
  const bool sha = cipher::detail::sha256::cpu_has_sha_extensions();
  if (sha) {
    EXPECT_TRUE(d::passes_known_answers(Impl::ShaNi));
  }
  const Impl expected = sha ? Impl::ShaNi : Impl::Portable;
  EXPECT_EQ(d::resolve(Impl::Auto), expected);
  // Asking for ShaNi on a processor without the extensions resolves to Portable rather than
  // failing.
  EXPECT_EQ(d::resolve(Impl::ShaNi), expected);
}

// Every implementation against OpenSSL's own PBKDF2, over key lengths that
// cross the block size and salts that cross the padding boundary.
TEST(Pbkdf2, MatchesOpenSslForRandomInputs) {
  using cipher::detail::sha256::Impl;
  if (!cipher::detail::sha256::cpu_has_sha_extensions())
    std::cerr << "note: no SHA extensions here; the SHA-NI path falls back to the portable one\n";
  std::mt19937 rng(test_seed());
  auto random_bytes = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  };
  for (Impl impl : {Impl::Portable, Impl::ShaNi}) {
    // Password lengths straddle the 64-byte HMAC block, above which the key is hashed first. They
    // also straddle the 55/56 boundary where SHA-256 padding spills into another block.
    for (std::size_t key_len : {0, 1, 31, 55, 56, 63, 64, 65, 119, 128, 200}) {
      // The first HMAC input is the salt plus a 4-byte block index, so salts of 51 and 52 bytes
      // give 55 and 56 bytes, either side of the one-block padding limit.
      for (std::size_t salt_len : {0, 4, 16, 51, 52, 55, 56, 100}) {
        for (std::uint32_t iterations : {1u, 2u, 3u}) {
          Bytes pw = random_bytes(key_len), salt = random_bytes(salt_len);
          // An output of 1 to 70 bytes needs one to three 32-byte PBKDF2 blocks, so the block
          // counter is exercised.
          std::size_t len = 1 + rng() % 70;
          Bytes ours(len);
          cipher::detail::pbkdf2_hmac_sha256(pw, salt, iterations, ours, impl);
          ASSERT_EQ(ours, openssl_pbkdf2(pw, salt, iterations, len))
              << "key " << key_len << " salt " << salt_len << " c " << iterations;
        }
      }
    }
    Bytes pw = random_bytes(rng() % 201), salt = random_bytes(16);
    Bytes ours(32);
    // This run uses the same count as derive_key, so the full derivation is checked once per
    // implementation.
    cipher::detail::pbkdf2_hmac_sha256(pw, salt, 100000, ours, impl);
    EXPECT_EQ(ours, openssl_pbkdf2(pw, salt, 100000, 32));
  }
}

// Wycheproof's AES-256-GCM group with a 96-bit nonce and a 128-bit tag, empty
// AAD: exactly the parameters of a message frame.
TEST(AesGcm, WycheproofVectors) {
  REQUIRE_VECTORS(text, "aes_gcm_test.json");
  auto doc = nlohmann::json::parse(*text);
  int valid = 0, invalid = 0;
  for (const auto& group : doc["testGroups"]) {
    // Only groups with the frame's parameters are used: a 256-bit key, a 96-bit nonce and a
    // 128-bit tag.
    if (group["keySize"] != 256 || group["ivSize"] != 96 || group["tagSize"] != 128) continue;
    for (const auto& t : group["tests"]) {
      if (!t["aad"].get<std::string>().empty()) continue;
      cipher::detail::DerivedKey key;
      Bytes k = from_hex(t["key"].get<std::string>());
      std::copy(k.begin(), k.end(), key.bytes.begin());
      Bytes iv = from_hex(t["iv"].get<std::string>());
      cipher::detail::Nonce nonce;
      std::copy(iv.begin(), iv.end(), nonce.begin());
      Bytes msg = from_hex(t["msg"].get<std::string>());
      // A frame is the nonce, then the ciphertext, then the tag, which is the layout open_frame
      // reads.
      Bytes frame = iv;
      for (const char* part : {"ct", "tag"}) {
        Bytes b = from_hex(t[part].get<std::string>());
        frame.insert(frame.end(), b.begin(), b.end());
      }
      auto opened = cipher::detail::open_frame(frame, key);
      if (t["result"] == "valid") {
        // Sealing with the vector's nonce must reproduce the whole frame byte for byte.
        EXPECT_EQ(cipher::detail::seal(msg, key, nonce), frame) << "tcId " << t["tcId"];
        // The plaintext is no zstd frame, so opening gets as far as decompression.
        if (!opened.has_value()) {
          // Any error after authentication, such as a decompression error, shows the tag was
          // accepted.
          EXPECT_NE(opened.error().kind(), cipher::ErrorKind::WrongKeyOrCorrupted) << t["tcId"];
        }
        ++valid;
      } else {
        ASSERT_FALSE(opened.has_value());
        // Altered tags or ciphertexts must be rejected at authentication, never later.
        EXPECT_EQ(opened.error().kind(), cipher::ErrorKind::WrongKeyOrCorrupted) << t["tcId"];
        ++invalid;
      }
    }
  }
  EXPECT_EQ(valid, 21);
  EXPECT_EQ(invalid, 27);
}

}  // namespace
