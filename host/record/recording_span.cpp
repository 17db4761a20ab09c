#include "host/record/recording_span.h"

#include <algorithm>

#include "host/run/run_options.h"

namespace retrace::host::record {

std::optional<SpanMoment> parse_span_moment(std::string_view text) {
    std::optional<DumpMoment> moment = parse_dump_moment(text);
    if (moment && moment->kind == DumpMoment::Kind::refresh) return std::nullopt;
    return moment;
}

bool comes_before(const SpanMoment& to, const SpanMoment& from) {
    using Kind = SpanMoment::Kind;
    // Passes, then the exit hold, then the exit: the order in which the run has them.
    const auto rank = [](Kind kind) {
        return kind == Kind::pass ? 0 : kind == Kind::exit_hold ? 1 : 2;
    };
    if (to.kind == Kind::seconds || from.kind == Kind::seconds) {
        return to.kind == from.kind && to.seconds < from.seconds;
    }
    if (to.kind == Kind::pass && from.kind == Kind::pass) return to.pass < from.pass;
    return rank(to.kind) < rank(from.kind);
}

std::optional<uint64_t> refresh_at(const RunSurvey& survey, const SpanMoment& moment) {
    switch (moment.kind) {
        case SpanMoment::Kind::pass:
            if (moment.pass == 0 || moment.pass > survey.passes.size()) return std::nullopt;
            return survey.passes[moment.pass - 1].record.refresh;
        case SpanMoment::Kind::exit_hold:
            if (!survey.exit_hold) return std::nullopt;
            return survey.exit_hold->refresh;
        case SpanMoment::Kind::exit:
            if (!survey.exit) return std::nullopt;
            return survey.exit->refresh;
        case SpanMoment::Kind::refresh: break;  // not taken (parse_span_moment)
        case SpanMoment::Kind::seconds: {
            const pc::Time at = pc::from_seconds(moment.seconds);
            const auto after =
                std::upper_bound(survey.refresh_ends.begin(), survey.refresh_ends.end(), at);
            if (after != survey.refresh_ends.end())
                return static_cast<uint64_t>(after - survey.refresh_ends.begin());
            if (survey.exit && at <= survey.exit->time) return survey.exit->refresh;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

Result<RecordingSpan> span_of(const RunSurvey& survey, const std::optional<SpanMoment>& from,
                              const std::optional<SpanMoment>& to) {
    RecordingSpan span;
    if (from) {
        const std::optional<uint64_t> first = refresh_at(survey, *from);
        if (!first) {
            return Refusal{"the run never comes to --from " + moment_label(*from)};
        }
        span.first = *first;
    }
    if (to) {
        const std::optional<uint64_t> last = refresh_at(survey, *to);
        if (!last) {
            return Refusal{"the run never comes to --to " + moment_label(*to)};
        }
        span.last = *last;
    } else if (survey.exit) {
        span.last = survey.exit->refresh;
    } else {
        return Refusal{"the run does not end: give --to MOMENT, or the keys that end it"};
    }
    if (span.last < span.first) {
        return Refusal{"--to " + moment_label(*to) + " comes before --from " + moment_label(*from)};
    }
    span.origin = survey.refresh_start(span.first);
    span.ends_at_exit = survey.exit && span.last == survey.exit->refresh;
    if (!span.ends_at_exit && span.last >= survey.refresh_ends.size()) {
        return Refusal{"the run never comes to the end of --to " + moment_label(*to)};
    }
    span.end = span.ends_at_exit ? survey.refresh_start(span.last) + survey.refresh_period_at_end
                                 : survey.refresh_ends[span.last];
    return span;
}

}  // namespace retrace::host::record
