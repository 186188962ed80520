// The styles and answers of message boxes: the one home of their numbers, for
// the platform's boxes and for code that only passes a style on.
#pragma once

#include <cstdint>

namespace plat::ui {

namespace mbstyle {
inline constexpr std::uint32_t Ok = 0x00;
inline constexpr std::uint32_t OkCancel = 0x01;
inline constexpr std::uint32_t AbortRetryIgnore = 0x02;
inline constexpr std::uint32_t YesNoCancel = 0x03;
inline constexpr std::uint32_t YesNo = 0x04;
inline constexpr std::uint32_t RetryCancel = 0x05;
inline constexpr std::uint32_t ButtonMask = 0x0F;
inline constexpr std::uint32_t IconError = 0x10;
inline constexpr std::uint32_t IconQuestion = 0x20;
inline constexpr std::uint32_t IconWarning = 0x30;
inline constexpr std::uint32_t IconInformation = 0x40;
inline constexpr std::uint32_t IconMask = 0xF0;
inline constexpr std::uint32_t DefaultButton2 = 0x100;
inline constexpr std::uint32_t DefaultButton3 = 0x200;
inline constexpr std::uint32_t Foreground = 0x10000;  // bring the box to the front
}  // namespace mbstyle

namespace answer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace answer

}  // namespace plat::ui
