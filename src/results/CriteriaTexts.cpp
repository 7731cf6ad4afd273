/*
 * Both functions walk kCriteriaBoxes and store through its member pointers, so a criterion added
 * to that table is picked up by each without changes here.
 */
#include "results/CriteriaTexts.h"

#include "results/WindowTexts.h"

namespace results {

CriteriaTexts initialCriteriaTexts() {
    CriteriaTexts texts;
    for (const CriteriaBox& criterion : kCriteriaBoxes)
        texts.*criterion.text = initialBoxText(criterion.box);
    return texts;
}

CriteriaTexts criteriaTexts(WindowPort& window) {
    CriteriaTexts texts;
    for (const CriteriaBox& criterion : kCriteriaBoxes)
        texts.*criterion.text = window.boxText(criterion.box);
    return texts;
}

} // namespace results
