#include "settings/ValueSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "util/HostError.h"
#include "util/Text.h"

namespace {

// Enough points to meet every state of a switch with a few hundred
// positions; the bisection does the fine work.
constexpr int kSamples = 513;
// At most this many display texts over all the samples make a choice.
constexpr size_t kFewChoices = 8;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

struct Number {
    bool ok = false;
    double value = 0.0;
    std::string unit;  // what follows the number, trimmed
};

// A number at the start of TEXT, as plug-ins write them: decimal, or one of
// the spellings of infinity that level displays use.
Number parseNumber(const std::string& text) {
    const std::string t = trimmed(text);
    Number n;
    static const struct {
        const char* spelling;
        double value;
    } kInfinities[] = {{"-oo", -kInfinity}, {"-inf", -kInfinity}, {"+oo", kInfinity},
                       {"+inf", kInfinity}, {"oo", kInfinity},    {"inf", kInfinity}};
    const std::string l = lowered(t);
    for (const auto& s : kInfinities) {
        const size_t len = std::strlen(s.spelling);
        if (l.compare(0, len, s.spelling) == 0 && (l.size() == len || l[len] == ' ')) {
            n.ok = true;
            n.value = s.value;
            n.unit = trimmed(t.substr(len));
            return n;
        }
    }
    size_t at = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (at >= t.size() || !(std::strchr("0123456789.", t[at]) && t[at] != '\0'))
        return n;
    // strtod would take hexadecimal too; no plug-in shows that.
    if (t.compare(at, 2, "0x") == 0 || t.compare(at, 2, "0X") == 0)
        return n;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(v))
        return n;
    n.ok = true;
    n.value = v;
    n.unit = trimmed(end);
    return n;
}

struct PrefixedUnit {
    double factor;
    std::string base;  // lower case
};

// A unit as it stands and, where it starts with a decimal prefix, as the
// prefix's factor times the rest.
std::vector<PrefixedUnit> readingsOf(const std::string& unit) {
    std::vector<PrefixedUnit> r{{1.0, lowered(unit)}};
    static const struct {
        const char* prefix;
        double factor;
    } kPrefixes[] = {{"G", 1e9}, {"M", 1e6}, {"k", 1e3}, {"K", 1e3}, {"m", 1e-3}, {"u", 1e-6}, {"\xC2\xB5", 1e-6}};
    for (const auto& p : kPrefixes) {
        const size_t len = std::strlen(p.prefix);
        if (unit.size() > len && unit.compare(0, len, p.prefix) == 0)
            r.push_back({p.factor, lowered(unit.substr(len))});
    }
    return r;
}

// What a number in unit FROM is multiplied by to be in unit TO; 0 where the
// two are not the same unit up to a decimal prefix.
double unitFactor(const std::string& from, const std::string& to) {
    if (lowered(from) == lowered(to))
        return 1.0;
    for (const PrefixedUnit& a : readingsOf(from))
        for (const PrefixedUnit& b : readingsOf(to))
            if (a.base == b.base)
                return a.factor / b.factor;
    return 0.0;
}

// Sets the parameter to trial values and reads what the plug-in shows;
// puts the parameter back as it was when done.
class DisplayProbe {
public:
    DisplayProbe(Plugin& plugin, int index)
        : plugin_(plugin),
          index_(index),
          original_(plugin.getParameter(index)),
          label_(trimmed(plugin.paramLabel(index))) {}
    ~DisplayProbe() { plugin_.setParameter(index_, original_); }
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    std::string show(float x) const {
        plugin_.setParameter(index_, x);
        return trimmed(plugin_.paramDisplay(index_));
    }
    const std::string& label() const { return label_; }

private:
    Plugin& plugin_;
    int index_;
    float original_;
    std::string label_;
};

struct Sample {
    float x;
    std::string text;
    double number;  // in the parameter's unit; NaN where the text is not a number
};

class Search {
public:
    Search(Plugin& plugin, int index) : probe_(plugin, index) {
        for (int i = 0; i < kSamples; ++i) {
            const float x = static_cast<float>(i) / (kSamples - 1);
            samples_.push_back({x, probe_.show(x), 0.0});
        }
        // The unit numbers are compared in: the label, or else the one the
        // displays carry themselves.
        unit_ = probe_.label();
        for (const Sample& s : samples_) {
            const Number n = parseNumber(s.text);
            if (unit_.empty() && n.ok && !n.unit.empty())
                unit_ = n.unit;
        }
        for (Sample& s : samples_)
            s.number = numberOf(s.text);
    }

    const std::string& unit() const { return unit_; }

    // Words only ("low pass", "notch"), or a handful of texts (a switch,
    // a count of voices): values between mean nothing of their own. One
    // text (or none) says nothing either way.
    bool showsChoices() const {
        std::vector<std::string> distinct;
        bool anyNumber = false;
        for (const Sample& s : samples_) {
            anyNumber = anyNumber || !std::isnan(s.number);
            if (std::find(distinct.begin(), distinct.end(), s.text) == distinct.end())
                distinct.push_back(s.text);
        }
        return distinct.size() > 1 && (!anyNumber || distinct.size() <= kFewChoices);
    }

    // What the plug-in shows at X, with its label: "-6.02 dB".
    std::string showWithUnit(float x) const { return withUnit(probe_.show(x)); }

    // The value whose display is nearest to TARGET within the first pair of
    // neighbouring samples that encloses it; false where none does.
    bool findNumber(double target, float& value) const {
        for (size_t i = 0; i + 1 < samples_.size(); ++i) {
            const double a = samples_[i].number, b = samples_[i + 1].number;
            if (std::isnan(a) || std::isnan(b) || target < std::min(a, b) || target > std::max(a, b))
                continue;
            value = bisectNumber(i, target);
            return true;
        }
        return false;
    }

    // The middle of the first run of values that show WANTED.
    bool findText(const std::string& wanted, float& value) const {
        const std::string target = normalized(wanted);
        auto matches = [&](const std::string& shown) {
            return normalized(shown) == target || normalized(shown + " " + probe_.label()) == target;
        };
        size_t first = 0;
        while (first < samples_.size() && !matches(samples_[first].text))
            ++first;
        if (first == samples_.size())
            return false;
        size_t last = first;
        while (last + 1 < samples_.size() && matches(samples_[last + 1].text))
            ++last;
        auto shows = [&](float x) { return matches(probe_.show(x)); };
        const float begin =
            first == 0 ? samples_[0].x : boundary(samples_[first - 1].x, samples_[first].x, shows).second;
        const float end =
            last + 1 == samples_.size()
                ? samples_[last].x
                : boundary(samples_[last].x, samples_[last + 1].x, [&](float x) { return !shows(x); }).first;
        value = middle(begin, end);
        if (!shows(value))
            value = samples_[first].x;
        return true;
    }

    // "104 Hz to 20000 Hz", "soft, fuzz atan, fuzz exp, anarchik", or both.
    std::string describe() const {
        std::vector<std::string> words;
        const Sample* low = nullptr;
        const Sample* high = nullptr;
        for (const Sample& s : samples_) {
            if (std::isnan(s.number)) {
                bool seen = false;
                for (const std::string& w : words)
                    seen = seen || w == s.text;
                if (!seen)
                    words.push_back(s.text);
                continue;
            }
            if (!low || s.number < low->number)
                low = &s;
            if (!high || s.number > high->number)
                high = &s;
        }
        std::string out;
        for (size_t i = 0; i < words.size() && i < 16; ++i)
            out += (i ? ", " : "") + (words[i].empty() ? std::string("''") : words[i]);
        if (words.size() > 16)
            out += ", ...";
        if (low) {
            if (!out.empty())
                out += ", and ";
            out += withUnit(low->text) + " to " + withUnit(high->text);
        }
        return out;
    }

private:
    double numberOf(const std::string& text) const {
        const Number n = parseNumber(text);
        if (!n.ok)
            return kNotANumber;
        if (n.unit.empty())
            return n.value;
        const double f = unitFactor(n.unit, unit_);
        return f == 0.0 ? kNotANumber : n.value * f;
    }

    std::string withUnit(const std::string& text) const {
        return parseNumber(text).unit.empty() && !probe_.label().empty() ? text + " " + probe_.label() : text;
    }

    static float middle(float a, float b) {
        return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) / 2.0);
    }

    // With HOLDS false at LOW and true at HIGH: the last value where it is
    // false and the first where it is true, as close as floats allow.
    template <class Predicate>
    static std::pair<float, float> boundary(float low, float high, Predicate holds) {
        for (int i = 0; i < 64; ++i) {
            const float mid = middle(low, high);
            if (mid <= low || mid >= high)
                break;
            (holds(mid) ? high : low) = mid;
        }
        return {low, high};
    }

    // Between samples I and I+1, whose numbers enclose TARGET.
    float bisectNumber(size_t i, double target) const {
        const double sign = samples_[i + 1].number >= samples_[i].number ? 1.0 : -1.0;
        auto key = [&](float x) { return sign * numberOf(probe_.show(x)); };
        const double t = sign * target;
        // Non-numbers compare false, so they count as below the target.
        auto reaches = [&](float x) { return key(x) >= t; };
        std::pair<float, float> edge{samples_[i].x, samples_[i].x};
        if (sign * samples_[i].number < t)
            edge = boundary(samples_[i].x, samples_[i + 1].x, reaches);
        const float first = edge.second;
        const double firstKey = key(first);
        if (std::isnan(firstKey))
            return edge.first;
        if (firstKey != t) {
            // No value shows the target exactly: the nearer neighbour.
            const double below = key(edge.first);
            return !std::isnan(below) && t - below < firstKey - t ? edge.first : first;
        }
        // Values that show the target may go on past the next samples.
        size_t j = i + 1;
        while (j + 1 < samples_.size() && sign * samples_[j].number == t)
            ++j;
        float end = samples_[j].x;
        if (sign * samples_[j].number > t)
            end = boundary(first, samples_[j].x, [&](float x) { return key(x) > t; }).first;
        const float mid = middle(first, end);
        return key(mid) == t ? mid : first;
    }

    DisplayProbe probe_;
    std::vector<Sample> samples_;
    std::string unit_;
};

bool isHostValue(const std::string& text, float& value) {
    const Number n = parseNumber(text);
    if (!n.ok || !n.unit.empty() || !(n.value >= 0.0 && n.value <= 1.0))
        return false;
    value = static_cast<float>(n.value);
    return true;
}

std::string shortNumber(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

// A bare number from 0 to 1 may be a raw value or one the plug-in shows:
// where both readings exist and show differently, the user must say which.
void refuseTwoReadings(const Search& search, const std::string& wanted, float raw, const std::string& what) {
    // Within the range shown is a reading, even where the display rounds
    // it (0.4 on whole percents): a user reading that display may mean it.
    float shown = 0.0f;
    if (!search.findNumber(parseNumber(wanted).value, shown))
        return;
    const std::string rawShows = search.showWithUnit(raw), shownShows = search.showWithUnit(shown);
    if (rawShows == shownShows)
        return;
    const std::string& unit = search.unit();
    const std::string asShown = unit.empty() ? "" : "'" + wanted + " " + unit + "' or ";
    throw usageError(what, "'" + wanted + "' reads two ways: as shown, " + shownShows + " (raw " + shortNumber(shown) +
                               "), or as the raw value " + wanted + " (" + rawShows + "); write " + asShown +
                               "'raw:" + shortNumber(shown) + "' for the first, 'raw:" + wanted + "' for the second");
}

// "raw:0.5": the value a host sends, said outright.
bool explicitRaw(const std::string& text, float& value, const std::string& what) {
    if (lowered(text).compare(0, 4, "raw:") != 0)
        return false;
    const std::string number = trimmed(text.substr(4));
    if (!isHostValue(number, value))
        throw usageError(what, "a raw value is a number from 0 to 1, not '" + number + "'");
    return true;
}

}  // namespace

float resolveParamValue(Plugin& plugin, int index, const std::string& text, const std::string& thing, bool bareIsRaw) {
    const std::string name = trimmed(plugin.paramName(index));
    const std::string what = thing.empty() ? name + "=" + text : thing;
    const std::string wanted = trimmed(text);
    float value = 0.0f;
    if (wanted.empty())
        throw usageError(what, "missing value");
    if (explicitRaw(wanted, value, what))
        return value;
    const bool hostValue = isHostValue(wanted, value);
    if (hostValue && bareIsRaw)
        return value;
    const Number n = parseNumber(wanted);
    if (n.ok) {
        const double f = n.unit.empty() ? 1.0 : unitFactor(n.unit, trimmed(plugin.paramLabel(index)));
        if (f != 0.0 && plugin.exactValue(index, n.value * f, value))
            return value;
    }

    const Search search(plugin, index);
    if (hostValue) {
        refuseTwoReadings(search, wanted, value, what);
        return value;
    }
    const double factor = !n.ok ? 0.0 : n.unit.empty() ? 1.0 : unitFactor(n.unit, search.unit());
    if (factor != 0.0 && search.findNumber(n.value * factor, value))
        return value;
    if (search.findText(wanted, value))
        return value;
    std::string problem = "no value of '" + name + "' shows '" + wanted + "'";
    std::string notes;
    if (n.ok && factor == 0.0)
        notes = search.unit().empty() ? "it has no unit" : "its unit is " + search.unit();
    const std::string range = search.describe();
    if (!range.empty())
        notes += (notes.empty() ? "" : "; ") + std::string("it shows ") + range;
    if (!notes.empty())
        problem += " (" + notes + ")";
    throw usageError(what, problem);
}

bool isChoiceParameter(Plugin& plugin, int index) {
    if (plugin.paramInfo(index).stepped)
        return true;
    return Search(plugin, index).showsChoices();
}
