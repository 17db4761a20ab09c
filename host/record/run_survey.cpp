#include "host/record/run_survey.h"

#include <numeric>
#include <optional>
#include <utility>

#include "audio/module_driver.h"
#include "audio/music_player.h"
#include "host/record/interruption.h"
#include "host/run/key_script.h"
#include "host/run/run_watcher.h"

namespace retrace::host::record {
namespace {

class Surveyor final : public pc::Observer, public RecordListener {
public:
    Surveyor(RunSurvey& survey, const std::function<bool(const RunSurvey&)>& enough)
        : survey_(survey), enough_(enough), passes_(*this) {}

    void on_refresh(pc::Machine& machine, uint64_t number) override {
        if (survey_.refresh_ends.size() <= number) survey_.refresh_ends.resize(number + 1);
        survey_.refresh_ends[number] = machine.now();
        note_end(machine);
        // A signal stops the survey too; the command then says so and leaves.
        if (!stopped_ && (Interruption::signal() != 0 || (enough_ && enough_(survey_)))) {
            stopped_ = true;
            machine.request_stop();
        }
    }
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override {
        if (what == Checkpoint::pass_begin) pass_begin_ = machine.now();
        passes_.on_checkpoint(machine, what, value);
        note_end(machine);
    }
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        passes_.on_event(machine, event);
        note_end(machine);
    }

    void pass_recorded(pc::Machine& machine, const PassRecord& record) override {
        const std::span<const uint8_t, 768> dac = machine.dac();
        const double level = std::accumulate(dac.begin(), dac.end(), 0.0) / dac.size();
        const bool changed = survey_.passes.empty() ||
                             survey_.passes.back().record.framebuffer_crc != record.framebuffer_crc;
        survey_.passes.push_back({record, pass_begin_, machine.now(), level, changed});
    }
    void event_recorded(pc::Machine& machine, const pc::MachineEvent& event,
                        const Moment& moment) override {
        const SurveyedEvent seen{event, machine.now(), moment.refresh};
        survey_.events.push_back(seen);
        if (event.kind == pc::MachineEvent::Kind::exit) survey_.exit = seen;
    }
    void exit_hold_recorded(pc::Machine& machine, const Moment& moment) override {
        survey_.exit_hold = SurveyedEvent{{}, machine.now(), moment.refresh};
    }

    bool stopped() const { return stopped_; }

private:
    // Where the run stands, in case it stops here.
    void note_end(const pc::Machine& machine) {
        survey_.end = machine.now();
        survey_.refresh_period_at_end = machine.refresh_period();
    }

    RunSurvey& survey_;
    const std::function<bool(const RunSurvey&)>& enough_;
    PassRecorder passes_;
    pc::Time pass_begin_ = 0;
    bool stopped_ = false;
};

}  // namespace

int play_silently(PreparedRun& run, const RunOptions& options,
                  const std::vector<pc::Observer*>& observers, const std::function<bool()>& stopped,
                  std::ostream& err) {
    pc::MachineConfig config;
    config.refresh_hz = options.refresh_hz;
    pc::Machine machine(config, run.image());
    KeyScript keys(options.presses, options.holds);
    keys.schedule_timed(machine);
    RunWatcher watcher;
    machine.add_observer(&watcher);
    machine.add_observer(&keys);
    for (pc::Observer* observer : observers) machine.add_observer(observer);
    // The driver is fitted, so that the run is the same as one with sound, but renders
    // nothing.
    // Music that does not load leaves the run silent, as it does the recording.
    std::optional<audio::MusicPlayer> music;
    std::optional<audio::ModuleDriver> driver;
    if (run.music) {
        if (Result<audio::MusicPlayer> opened =
                audio::MusicPlayer::open(run.music->bytes(), run.music->name)) {
            music.emplace(std::move(*opened));
            driver.emplace(*music, nullptr);
            machine.set_sound_driver(&*driver);
        }
    }
    return play_intro(machine, watcher, options.max_seconds, stopped, err);
}

RunSurvey survey_run(PreparedRun& run, const RunOptions& options,
                     const std::function<bool(const RunSurvey&)>& enough, std::ostream& err,
                     const std::vector<pc::Observer*>& also) {
    RunSurvey survey;
    Surveyor surveyor(survey, enough);
    std::vector<pc::Observer*> observers = also;
    observers.push_back(&surveyor);
    survey.exit_code = play_silently(
        run, options, observers, [&] { return surveyor.stopped(); }, err);
    return survey;
}

}  // namespace retrace::host::record
