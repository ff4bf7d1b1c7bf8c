/*
 * Walks a parsed mail depth-first in mail order, collecting a verdict for each leaf and each
 * message part, then folds them into an AttachmentPlan. A message part is judged by its own names
 * first. When they decide nothing, its decoded body is parsed and walked one level deeper with the
 * same settings and the shared parse limits. Once any parse sets pastLimit, every remaining walk
 * returns at once, and the plan carries only that limit.
 */
#include "mime/AttachmentPlan.h"

#include <utility>

#include "mime/PartBody.h"

namespace kvSpamScanFramework {
namespace {

constexpr std::string_view kMessageFileName = "message.eml";

using Verdicts = std::vector<std::pair<const _MimePart*, PartVerdict>>;

// Walks one mail (the mail itself at level 0, a mail a message part carries one level deeper)
// and gives the verdict of each part the rule looks at.
class PlanWalker {
public:
    PlanWalker(const ExtractionSettings& settings, MimeParseLimits& limits, int level)
        : m_settings(settings), m_limits(limits), m_level(level)
    {
    }

    Verdicts WalkMail(std::string_view text, const _MimePart& root)
    {
        Walk(text, root, PartPlace{true, false, "text/plain"});
        // Moves the verdicts out, so each walker yields them once.
        return std::move(m_verdicts);
    }

private:
    void Walk(std::string_view text, const _MimePart& part, const PartPlace& place)
    {
        if (!m_limits.pastLimit.empty())
            return;
        const std::string mediaType = SentMediaType(part, place.defaultType);
        if (part.IsMultipart()) {
            // Per RFC 2046, a digest's untyped children default to message/rfc822.
            const std::string_view childDefault = mediaType == "multipart/digest" ? "message/rfc822" : "text/plain";
            // Only the second child of multipart/encrypted is marked as its encrypted payload,
            // which JudgeLeaf leaves unjudged.
            for (size_t index = 0; index < part.m_children.size(); ++index)
                Walk(text, *part.m_children[index],
                     PartPlace{false, mediaType == "multipart/encrypted" && index == 1, childDefault});
            return;
        }
        if (mediaType.starts_with("message/")) {
            m_verdicts.emplace_back(&part, JudgeMessage(text, part, mediaType));
            return;
        }
        m_verdicts.emplace_back(&part, JudgeLeaf(part, place, m_settings));
    }

    PartVerdict JudgeMessage(std::string_view text, const _MimePart& part, const std::string& mediaType)
    {
        if (mediaType == "message/external-body")
            return {};
        PartVerdict verdict = JudgeGivenNames(part, m_settings);
        if (verdict.storedName.empty())
            verdict.storedName = kMessageFileName;
        if (verdict.decision == RuleDecision::TakenOut || verdict.decision == RuleDecision::Held)
            return verdict;
        // A fragment cannot be judged on its own, and a carried mail is read only so deep.
        if (mediaType == "message/partial" || m_level + 1 > kMaxMessageLevels) {
            verdict.decision = RuleDecision::TakenOut;
            verdict.type = TypeOfName(verdict.storedName);
            return verdict;
        }
        const std::string carried = DecodedBody(part, BodyOf(text, part));
        _MimePart carriedRoot;
        carriedRoot.Parse(carried, m_limits);
        // The inner verdicts point into carriedRoot, which is destroyed when this method returns;
        // only their decisions and types are used.
        const Verdicts inside = PlanWalker(m_settings, m_limits, m_level + 1).WalkMail(carried, carriedRoot);
        // TakenOut is sought across all inner verdicts before Held, so with inner verdicts Held
        // then TakenOut, the message part is taken out.
        for (const RuleDecision decision : {RuleDecision::TakenOut, RuleDecision::Held})
            for (const auto& [innerPart, innerVerdict] : inside)
                if (innerVerdict.decision == decision) {
                    verdict.decision = decision;
                    verdict.type = innerVerdict.type;
                    return verdict;
                }
        return verdict;
    }

    const ExtractionSettings& m_settings;
    MimeParseLimits& m_limits;
    const int m_level;
    Verdicts m_verdicts;
};

}  // namespace

AttachmentPlan PlanExtraction(std::string_view text, const _MimePart& root, MimeParseLimits& limits,
                              const ExtractionSettings& settings)
{
    AttachmentPlan plan;
    const Verdicts verdicts = PlanWalker(settings, limits, 0).WalkMail(text, root);
    if (!limits.pastLimit.empty()) {
        plan.pastLimit = limits.pastLimit;
        return plan;
    }
    for (const auto& [part, verdict] : verdicts) {
        switch (verdict.decision) {
        case RuleDecision::Held:
            // One held part stops the plan: nothing is taken out, while the names kept before it
            // stay listed.
            plan.heldName = verdict.storedName;
            plan.taken.clear();
            return plan;
        case RuleDecision::TakenOut:
            plan.taken.push_back({part, verdict.storedName, verdict.type});
            break;
        case RuleDecision::Allowed:
            plan.kept.push_back(verdict.storedName);
            break;
        case RuleDecision::NotJudged:
            break;
        }
    }
    return plan;
}

}  // namespace kvSpamScanFramework
