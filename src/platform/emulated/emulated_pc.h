// SPDX-License-Identifier: GPL-2.0-or-later
// A VGA PC as the intro sees it: video memory, the DAC, the retrace, the keyboard port, the
// interrupt flag and the DOS console. One machine at a time runs the intro through platform.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/emulated/presenter.h"
#include "platform/platform.h"

// The 8042's output port as the program sees it through port 60h. Bytes come from the presenter
// at a retrace, on the intro's own thread, so it needs no lock; the hand-over between threads is
// the presenter's.
class KeyboardController final : public Keyboard {
  public:
    // A command line was just typed, so the last byte the keyboard sent is Enter's release.
    static constexpr std::uint8_t power_on_latch = 0x9C;

    void send(std::uint8_t scan_code) override;
    std::uint8_t read_port();
    // While interrupts are masked nobody serves the keyboard IRQ, so the port keeps its byte;
    // what arrived meanwhile is delivered in order as soon as they are enabled again.
    void set_interrupts_enabled(bool enabled);

  private:
    static constexpr std::size_t keyboard_buffer_size = 16;  // bytes the keyboard itself holds

    std::uint8_t latch_ = power_on_latch;
    bool interrupts_enabled_ = true;
    std::array<std::uint8_t, keyboard_buffer_size> held_{};
    std::size_t held_count_ = 0;
};

// The DAC as the VGA models it: 256 entries of three 6-bit components, with a read index set
// through port 3C7h and a write index set through 3C8h. Each access of the data port 3C9h moves
// on to the next component, and after the third (B) on to the next entry, wrapping at 256.
class Dac {
  public:
    void set_read_index(std::uint8_t entry);
    void set_write_index(std::uint8_t entry);
    std::uint8_t read_data();
    void write_data(std::uint8_t value);
    void set_entry(std::uint16_t entry, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void load(const std::array<std::uint8_t, dac_components>& components);

    const std::array<std::uint8_t, dac_components>& components() const { return components_; }
    std::uint64_t version() const { return version_; }

  private:
    std::array<std::uint8_t, dac_components> components_{};
    std::uint8_t read_entry_ = 0;
    std::uint8_t read_component_ = 0;
    std::uint8_t write_entry_ = 0;
    std::uint8_t write_component_ = 0;
    std::uint64_t version_ = 0;
};

class EmulatedPc {
  public:
    // The credit and anything else printed through DOS goes to `console`.
    EmulatedPc(Presenter& presenter, std::FILE* console);
    EmulatedPc(const EmulatedPc&) = delete;
    EmulatedPc& operator=(const EmulatedPc&) = delete;
    ~EmulatedPc();

    // Runs `program` on this machine until it calls terminate; returns the exit code. Errors of
    // the presenter (a recording that cannot be written) come out as exceptions.
    int run(void (*program)());

    // The machine behind platform.h while run() is active.
    static EmulatedPc& active();

    void set_video_mode(std::uint8_t mode);
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    void set_interrupt_flag(bool enabled);
    void print(const char* text, std::size_t length);
    [[noreturn]] void terminate(std::uint8_t code);

    // All 64 KB of the video segment; the picture is its first 64000 bytes.
    std::array<std::uint8_t, 65536>& video_memory() { return video_memory_; }
    Dac& dac() { return dac_; }
    KeyboardController& keyboard() { return keyboard_; }
    std::uint8_t video_mode() const { return video_mode_; }
    bool interrupts_enabled() const { return interrupts_enabled_; }
    std::uint64_t retraces() const { return retraces_; }

  private:
    // The beam moves on to the next edge of the retrace signal each time port 3DAh is read,
    // so polling code sees exactly one retrace begin per wait.
    void advance_beam();

    Presenter& presenter_;
    std::FILE* console_;
    std::array<std::uint8_t, 65536> video_memory_{};
    Dac dac_;
    KeyboardController keyboard_;
    std::uint8_t video_mode_ = video_mode_text;
    bool interrupts_enabled_ = true;
    bool in_retrace_ = false;
    std::uint64_t retraces_ = 0;
};
