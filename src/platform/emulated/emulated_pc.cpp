// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated VGA PC's hardware: registers modelled from how the real ones behave.
#include "platform/emulated/emulated_pc.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/emulated/default_palette.h"
#include "platform/pc_addresses.h"

namespace {

EmulatedPc* active_machine = nullptr;

// Thrown by terminate and caught by run: the program's end, not an error.
struct ProgramEnded {
    int code;
};

}  // namespace

void KeyboardController::send(std::uint8_t scan_code) {
    if (interrupts_enabled_) {
        latch_ = scan_code;
    } else if (held_count_ < held_.size()) {
        held_[held_count_++] = scan_code;  // a full keyboard buffer drops keys, as a PC beeps
    }
}

std::uint8_t KeyboardController::read_port() {
    return latch_;
}

void KeyboardController::set_interrupts_enabled(bool enabled) {
    interrupts_enabled_ = enabled;
    if (enabled && held_count_ > 0) {
        latch_ = held_[held_count_ - 1];  // served one after another; the port shows the last
        held_count_ = 0;
    }
}

void Dac::set_read_index(std::uint8_t entry) {
    read_entry_ = entry;
    read_component_ = 0;
}

void Dac::set_write_index(std::uint8_t entry) {
    write_entry_ = entry;
    write_component_ = 0;
}

std::uint8_t Dac::read_data() {
    const std::uint8_t value =
        components_[static_cast<std::size_t>(read_entry_ * 3 + read_component_)];
    if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_entry_;  // wraps from 255 to 0
    }
    return value;
}

void Dac::write_data(std::uint8_t value) {
    // The DAC keeps 6 bits; the top two of the byte written are ignored.
    components_[static_cast<std::size_t>(write_entry_ * 3 + write_component_)] =
        static_cast<std::uint8_t>(value & 63);
    ++version_;
    if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_entry_;
    }
}

void Dac::set_entry(std::uint16_t entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::size_t at = static_cast<std::size_t>(entry % dac_entries) * 3;
    components_[at + 0] = static_cast<std::uint8_t>(r & 63);
    components_[at + 1] = static_cast<std::uint8_t>(g & 63);
    components_[at + 2] = static_cast<std::uint8_t>(b & 63);
    ++version_;
}

void Dac::load(const std::array<std::uint8_t, dac_components>& components) {
    components_ = components;
    ++version_;
}

EmulatedPc::EmulatedPc(Presenter& presenter, std::FILE* console)
    : presenter_(presenter), console_(console) {}

EmulatedPc::~EmulatedPc() {
    if (active_machine == this) {
        active_machine = nullptr;
    }
}

int EmulatedPc::run(void (*program)()) {
    if (active_machine != nullptr) {
        throw std::logic_error("another emulated PC is already running");
    }
    active_machine = this;
    struct Deactivate {
        ~Deactivate() { active_machine = nullptr; }
    } deactivate;
    try {
        program();
    } catch (const ProgramEnded& ended) {
        return ended.code;
    }
    throw std::logic_error("the program returned without terminating");
}

EmulatedPc& EmulatedPc::active() {
    if (active_machine == nullptr) {
        throw std::logic_error("no emulated PC is running");
    }
    return *active_machine;
}

void EmulatedPc::set_video_mode(std::uint8_t mode) {
    video_mode_ = mode;
    if (mode == video_mode_graphics) {
        video_memory_.fill(0);
        dac_.load(mode_13h_default_palette);
    }
    presenter_.video_mode_changed(mode);
}

std::uint8_t EmulatedPc::in(std::uint16_t port) {
    switch (port) {
        case port_dac_data:
            return dac_.read_data();
        case port_input_status: {
            const std::uint8_t status = in_retrace_ ? status_vertical_retrace : 0;
            advance_beam();
            return status;
        }
        case port_keyboard_data:
            return keyboard_.read_port();
        default:
            return 0xFF;  // nothing answers on an unused port
    }
}

void EmulatedPc::out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case port_dac_read_index:
            dac_.set_read_index(value);
            break;
        case port_dac_write_index:
            dac_.set_write_index(value);
            break;
        case port_dac_data:
            dac_.write_data(value);
            break;
        default:
            break;
    }
}

void EmulatedPc::advance_beam() {
    if (in_retrace_) {
        in_retrace_ = false;
        return;
    }
    in_retrace_ = true;
    ++retraces_;
    const Picture picture{
        .number = retraces_,
        .pixels = std::span<const std::uint8_t, frame_buffer_size>(video_memory_.data(),
                                                                   frame_buffer_size),
        .dac = std::span<const std::uint8_t, dac_components>(dac_.components()),
        .dac_version = dac_.version(),
    };
    presenter_.retrace(picture, keyboard_);
}

void EmulatedPc::set_interrupt_flag(bool enabled) {
    interrupts_enabled_ = enabled;
    keyboard_.set_interrupts_enabled(enabled);
}

void EmulatedPc::print(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, console_);
}

void EmulatedPc::terminate(std::uint8_t code) {
    presenter_.finish();
    errno = 0;
    if (std::fflush(console_) != 0 || std::ferror(console_) != 0) {
        throw std::runtime_error(std::string("cannot write the credit to the console: ") +
                                 std::strerror(errno != 0 ? errno : EIO));
    }
    throw ProgramEnded{code};
}
