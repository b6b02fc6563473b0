// Which epoch's weights training keeps.
#pragma once

enum class EpochChoice {
  loss,      // the lowest validation loss
  accuracy,  // the most validation samples right with a score of 0.9 or more; loss breaks ties
  last,
};
