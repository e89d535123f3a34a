/** @file
 * Parameters of the operation, A/B, purchase and ad reports: plain records of texts with a
 * fluent setter per field (`Protocol103Params().SetOpCode("merge_move").SetTab("1")`).
 * Unused fields keep their defaults; none is ever missing.
 */
#pragma once

#include <string>

namespace GameSdk
{

/// The fields and setters shared by the operation-shaped reports (103, 104, 59).
template <class Self>
struct OperationParams
{
    std::string OpCode;
    std::string StatisticsObject;
    std::string Position;
    std::string Entrance;
    std::string OpResult = "1";
    std::string Tab;
    std::string Mark;
    std::string RelevanceObject;

    Self& SetOpCode(std::string value) { return Set(OpCode, std::move(value)); }
    Self& SetStatisticsObject(std::string value) { return Set(StatisticsObject, std::move(value)); }
    Self& SetPosition(std::string value) { return Set(Position, std::move(value)); }
    Self& SetEntrance(std::string value) { return Set(Entrance, std::move(value)); }
    Self& SetOpResult(std::string value) { return Set(OpResult, std::move(value)); }
    Self& SetTab(std::string value) { return Set(Tab, std::move(value)); }
    Self& SetMark(std::string value) { return Set(Mark, std::move(value)); }
    Self& SetRelevanceObject(std::string value) { return Set(RelevanceObject, std::move(value)); }

protected:
    Self& Set(std::string& field, std::string value)
    {
        field = std::move(value);
        return static_cast<Self&>(*this);
    }
};

/// An operation report (103): what the player did, where, with which result.
struct Protocol103Params : OperationParams<Protocol103Params>
{
};

/// An A/B statistics report (104).
struct Protocol104Params : OperationParams<Protocol104Params>
{
    static constexpr const char* OpCodeRequest = "ab_request";
    static constexpr const char* OpCodeRetention = "ab_retention";
};

/// A purchase report (59).
struct Protocol59Params : OperationParams<Protocol59Params>
{
    static constexpr int OrderTypeIAP = 1;
    static constexpr int OrderTypeSubs = 2;

    Protocol59Params() { Entrance = "0"; }

    int OrderType = OrderTypeIAP;
    Protocol59Params& SetOrderType(int value)
    {
        OrderType = value;
        return *this;
    }
};

/// An ad event report (105).
struct Protocol105Params
{
    std::string AdIdFor105Protocol;
    std::string AdId2For105Protocol;
    std::string Position;
    std::string StatisticsEvent;
    std::string EventResult;
    int AdSource = 0;
    std::string ThirdPartyId;

    Protocol105Params& SetAdIdFor105Protocol(std::string value)
    {
        return Set(AdIdFor105Protocol, std::move(value));
    }
    Protocol105Params& SetAdId2For105Protocol(std::string value)
    {
        return Set(AdId2For105Protocol, std::move(value));
    }
    Protocol105Params& SetPosition(std::string value) { return Set(Position, std::move(value)); }
    Protocol105Params& SetStatisticsEvent(std::string value)
    {
        return Set(StatisticsEvent, std::move(value));
    }
    Protocol105Params& SetEventResult(std::string value) { return Set(EventResult, std::move(value)); }
    Protocol105Params& SetAdSource(int value)
    {
        AdSource = value;
        return *this;
    }
    Protocol105Params& SetThirdPartyId(std::string value) { return Set(ThirdPartyId, std::move(value)); }

private:
    Protocol105Params& Set(std::string& field, std::string value)
    {
        field = std::move(value);
        return *this;
    }
};

} // namespace GameSdk
