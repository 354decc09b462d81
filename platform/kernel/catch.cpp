// Catch and Throw over C++ exceptions. Each Catch gets a fresh token and keeps it in the
// words of its CATCHBUF, so a copied buffer aims at the same Catch and restoring a saved
// buffer restores the target. Throw raises ThrowSignal with the token; the Catch whose
// token it is takes it, the others let it pass, and every frame in between is unwound.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win16/kernel.h"

namespace plat::kernel {
namespace {

uint32_t sNextToken = 0;
// A check word beside the token tells a buffer that holds one from one that never did.
constexpr uint16_t kCheck = 0xC47C;

std::vector<uint32_t>& ActiveTokens() {
    static std::vector<uint32_t> tokens;
    return tokens;
}

}  // namespace

uint32_t NewCatchToken() {
    if (++sNextToken == 0) ++sNextToken;  // 0 never names a Catch
    return sNextToken;
}

uint32_t CatchToken(const CATCHBUF buf) {
    const uint16_t low = static_cast<uint16_t>(buf[0]);
    const uint16_t high = static_cast<uint16_t>(buf[1]);
    if (static_cast<uint16_t>(buf[2]) != static_cast<uint16_t>(low ^ high ^ kCheck)) return 0;
    return (static_cast<uint32_t>(high) << 16) | low;
}

void SetCatchToken(CATCHBUF buf, uint32_t token) {
    const uint16_t low = static_cast<uint16_t>(token & 0xFFFF);
    const uint16_t high = static_cast<uint16_t>(token >> 16);
    buf[0] = static_cast<int16_t>(low);
    buf[1] = static_cast<int16_t>(high);
    buf[2] = static_cast<int16_t>(low ^ high ^ kCheck);
    for (int i = 3; i < 9; ++i) buf[i] = 0;
}

CatchScope::CatchScope(uint32_t token) : token_(token) { ActiveTokens().push_back(token); }

CatchScope::~CatchScope() {
    auto& tokens = ActiveTokens();
    auto it = std::find(tokens.rbegin(), tokens.rend(), token_);
    if (it != tokens.rend()) tokens.erase(std::next(it).base());
}

}  // namespace plat::kernel

void Throw(const CATCHBUF buf, int value) {
    const uint32_t token = plat::kernel::CatchToken(buf);
    const auto& tokens = plat::kernel::ActiveTokens();
    if (token == 0 || std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
        // Nothing would take the signal: say so instead of dying of an unknown exception.
        std::fputs("Throw: the capture buffer names no Catch in progress\n", stderr);
        std::abort();
    }
    throw plat::kernel::ThrowSignal{token, value};
}
