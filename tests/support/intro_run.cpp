// SPDX-License-Identifier: GPL-2.0-or-later
// A presenter that keeps pictures and delivers the keys as every other presenter does.
#include "support/intro_run.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "host/key_delivery.h"
#include "intro/driver/intro.h"
#include "platform/emulated/emulated_pc.h"

namespace test_support {

namespace {

class KeepingPresenter final : public Presenter {
  public:
    KeepingPresenter(const PicturesWanted& wanted, std::uint64_t loop_frames,
                     std::map<std::uint64_t, StoredPicture>& kept)
        : wanted_(wanted), limit_(FrameLimit(loop_frames)), kept_(kept) {}

    void retrace(const Picture& picture, Keyboard& keyboard) override {
        if (wanted_(picture.number)) {
            kept_[picture.number].assign(picture);
        }
        deliver_keys(picture, {}, limit_, keyboard);
    }

  private:
    PicturesWanted wanted_;
    std::optional<FrameLimit> limit_;
    std::map<std::uint64_t, StoredPicture>& kept_;
};

std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

PicturesWanted pictures_in(std::set<std::uint64_t> numbers) {
    return
        [numbers = std::move(numbers)](std::uint64_t number) { return numbers.contains(number); };
}

PicturesWanted pictures_up_to(std::uint64_t last) {
    return [last](std::uint64_t number) { return number <= last; };
}

KeptRun run_intro_keeping(const PicturesWanted& wanted, std::uint64_t loop_frames) {
    KeptRun run;
    std::FILE* console = std::tmpfile();
    if (console == nullptr) {
        throw std::runtime_error("no temporary file for the intro's console");
    }
    reset_intro();
    KeepingPresenter presenter(wanted, loop_frames, run.pictures);
    EmulatedPc pc(presenter, console);
    run.exit_code = pc.run(run_intro);
    run.console = contents(console);
    std::fclose(console);
    return run;
}

}  // namespace test_support
